#pragma once

// Reading Postman collections (format 2.1 and files of the same shape) and Postman
// environments into the program's records. Two request converters exist on purpose: the
// collection import keeps everything as written for the program's environments to resolve,
// the single-request import fills the editor with what would be sent right now.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "common/result.h"
#include "model/collection.h"
#include "model/environment.h"
#include "model/request.h"

namespace vorlent::io {

class FastNode;

inline constexpr const char* postmanInvalidCollectionMessage = "Invalid Postman collection format";
inline constexpr const char* postmanInvalidJsonMessage =
    "Invalid JSON format. Please paste a valid Postman collection or request.";
inline constexpr const char* postmanInvalidInnerJsonMessage =
    "Invalid JSON format. Please paste valid Postman collection JSON.";
inline constexpr const char* postmanNoRequestsMessage =
    "No requests found in the Postman collection";
inline constexpr const char* postmanInvalidFormatMessage =
    "Invalid Postman format. Expected a collection or request object.";

// An environment read from a file, before it is named uniquely and added to the store.
struct ImportedEnvironment {
  std::string id;
  std::string name;
  model::Variables variables;

  bool operator==(const ImportedEnvironment&) const = default;
};

// The text is a JSON object whose `info.schema` is text containing "collection".
bool isPostmanCollection(std::string_view text);
// Texts are texts, never JSON strings.
inline bool isPostmanCollection(const std::string& text) {
  return isPostmanCollection(std::string_view(text));
}
inline bool isPostmanCollection(const char* text) {
  return isPostmanCollection(std::string_view(text));
}
bool isPostmanCollection(const nlohmann::ordered_json& json);

// The whole item tree as a Collection with new ids; placeholders are left for the program's
// environments. Fails with "Invalid Postman collection format" without `info.name`.
Result<model::Collection> importPostmanCollection(const nlohmann::ordered_json& json);
// The same for a document of the fast reader (io/json_view.h), the way files are imported.
Result<model::Collection> importPostmanCollectionFast(const FastNode& root);

// The first request of a pasted collection, or a pasted request item, with the collection's
// variables substituted, for the request editor.
Result<model::RequestSpec> importPostmanRequest(std::string_view text);
inline Result<model::RequestSpec> importPostmanRequest(const std::string& text) {
  return importPostmanRequest(std::string_view(text));
}
inline Result<model::RequestSpec> importPostmanRequest(const char* text) {
  return importPostmanRequest(std::string_view(text));
}
Result<model::RequestSpec> importPostmanRequest(const nlohmann::ordered_json& json);

// A Postman environment with its enabled variables as plain text.
ImportedEnvironment importPostmanEnvironment(const nlohmann::ordered_json& json);

}  // namespace vorlent::io

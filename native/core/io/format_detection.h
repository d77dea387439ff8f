#pragma once

// Telling which format a pasted, loaded or downloaded text is in, before it is converted.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vorlent::io {

class FastNode;

// Format keys, as the dialogs and the conversion name them.
namespace format {
inline constexpr std::string_view native = "kestrine";               // native collection
inline constexpr std::string_view nativeRequest = "pellax_request";  // native request file
inline constexpr std::string_view nativeEnvironment = "pellax";
inline constexpr std::string_view postman = "postman";
inline constexpr std::string_view openapi = "openapi";
inline constexpr std::string_view curl = "curl";
inline constexpr std::string_view unknown = "unknown";
}  // namespace format

// The label a dialog shows for a format key: "Vorlent" for the native collection and
// environment, "Postman", "—" for unknown, any other key upper-cased.
std::string formatLabel(std::string_view key);

// The text cleaned of a byte-order mark and stray control characters, read as JSON, else as
// strict YAML (a repeated key refuses the document); nothing when it is neither.
std::optional<nlohmann::ordered_json> parseImportText(std::string_view text);
// The same for a text cleanImportText already cleaned.
std::optional<nlohmann::ordered_json> parseCleanedImportText(std::string_view cleaned);

// One of the format keys above other than `pellax`.
std::string detectCollectionFormat(std::string_view text);
inline std::string detectCollectionFormat(const std::string& text) {
  return detectCollectionFormat(std::string_view(text));
}
inline std::string detectCollectionFormat(const char* text) {
  return detectCollectionFormat(std::string_view(text));
}
std::string detectCollectionFormat(const nlohmann::ordered_json& json);
std::string detectCollectionFormatFast(const FastNode& root);

// `postman`, `pellax` or `unknown`.
std::string detectEnvironmentFormat(std::string_view text);
inline std::string detectEnvironmentFormat(const std::string& text) {
  return detectEnvironmentFormat(std::string_view(text));
}
inline std::string detectEnvironmentFormat(const char* text) {
  return detectEnvironmentFormat(std::string_view(text));
}
std::string detectEnvironmentFormat(const nlohmann::ordered_json& json);

}  // namespace vorlent::io

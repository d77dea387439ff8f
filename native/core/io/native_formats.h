#pragma once

// The program's own exchange files (collection, request, environment), the conversion of any
// importable text into a collection, and the choice between updating a collection and adding
// a copy.
#include <chrono>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "io/curl_export.h"
#include "io/curl_import.h"
#include "io/postman.h"
#include "model/collection.h"
#include "model/environment.h"

namespace vorlent::io {

inline constexpr const char* unknownCollectionFileMessage =
    "Unknown file format. Supported formats: Postman Collection (JSON) or Vorlent Collection "
    "(JSON).";
inline constexpr const char* unknownCollectionUrlMessage =
    "Unknown file format. Please try a supported format.";
inline constexpr const char* conversionFailedMessage =
    "Failed to import collection. Invalid format or structure.";
inline constexpr const char* unknownEnvironmentMessage =
    "Unknown environment format. Supported formats: Postman Environment (JSON) or Vorlent "
    "Environment (JSON).";
inline constexpr const char* environmentParseFailedMessage = "Failed to parse environment";
inline constexpr const char* environmentNameMissingMessage = "Environment must have a name";
inline constexpr const char* environmentVariablesMissingMessage =
    "Environment must have a variables object";
inline constexpr const char* openApiConverterMissingMessage =
    "OpenAPI documents cannot be converted here yet";

// Error codes of convertImport, for callers that word the failure themselves.
inline constexpr const char* unreadableCode = "UNREADABLE";         // neither JSON nor YAML
inline constexpr const char* unknownFormatCode = "UNKNOWN_FORMAT";  // no importer recognised it
inline constexpr const char* openApiUnavailableCode = "OPENAPI_UNAVAILABLE";

// --- export files ------------------------------------------------------------------------------

using Clock = std::chrono::system_clock;

// The native collection file's text: version, type tag, id, name, description when any, the
// item tree as stored, and the export time.
std::string nativeCollectionText(const model::Collection& collection, Clock::time_point exported);
std::string nativeRequestText(const model::SavedRequest& request, Clock::time_point exported);

// `<name>_pellax.json` (with "collection" or "request" for an empty name), JSON.
ExportFile exportToPellax(const model::Collection& collection,
                          Clock::time_point exported = Clock::now());
ExportFile exportRequest(const model::SavedRequest& request,
                         Clock::time_point exported = Clock::now());

// What the secret guard's environment-export redaction hands back for an environment whose
// variables are already flattened to text.
struct RedactedEnvironment {
  std::string name;
  model::TextMap variables;
  int redactedCount = 0;
};
using EnvironmentRedactor = std::function<RedactedEnvironment(const model::Environment& flattened)>;

struct EnvironmentExport {
  ExportFile file;
  int redactedCount = 0;
};

// The native environment file's text, {id, name, variables} with plain values.
std::string nativeEnvironmentText(std::string_view id, std::string_view name,
                                  const model::TextMap& variables);

// The native environment file {id, name, variables}; the variables are flattened and passed
// through `redact` first, whose name and variables are written. Fails without a redactor.
Result<EnvironmentExport> exportEnvironment(const model::Environment& environment,
                                            const EnvironmentRedactor& redact);
// The name lower-cased, each run of white space made one "-", then "-environment.json".
std::string environmentExportFileName(std::string_view name);
// The success toast of an environment export.
std::string environmentExportMessage(int redactedCount);

// --- import ------------------------------------------------------------------------------------

// The simple conversion of an OpenAPI 3 document into a collection, provided by the area that
// reads specifications; until it is set, OpenAPI documents fail with openApiUnavailableCode.
using OpenApiConverter = std::function<Result<model::Collection>(const nlohmann::ordered_json&)>;
// The same conversion reading the fast reader's document, which a JSON text is read into
// first; without it, such a text is read again as a tree for `converter`.
using OpenApiFastConverter = std::function<Result<model::Collection>(const FastNode&)>;
void setOpenApiConverter(OpenApiConverter converter, OpenApiFastConverter fast = nullptr);

struct ImportConversion {
  std::string format;  // the format key used
  model::Collection collection;
  // For cURL input: the failed commands and the warnings of the good ones, each numbered.
  std::vector<CurlIssue> errors;
  std::vector<CurlIssue> warnings;
};

// Converts with the given format key, or with the detected one when it is `unknown`. Fails
// with unreadableCode or unknownFormatCode (and the dialog's texts), or with an importer's
// own message and code, which the dialog shows after "Import failed: ".
Result<ImportConversion> convertImport(std::string_view text, std::string_view formatKey);
inline Result<ImportConversion> convertImport(const std::string& text, std::string_view formatKey) {
  return convertImport(std::string_view(text), formatKey);
}
inline Result<ImportConversion> convertImport(const char* text, std::string_view formatKey) {
  return convertImport(std::string_view(text), formatKey);
}
// Object input; a JSON text or a list of texts also serves as cURL input.
Result<ImportConversion> convertImport(const nlohmann::ordered_json& json,
                                       std::string_view formatKey);

// The collection id a native collection file carries, for matching.
std::optional<std::string> importedCollectionId(const nlohmann::ordered_json& json);

// `postman` or `pellax`: the environment with variables, or nothing when it cannot be read.
std::optional<ImportedEnvironment> convertEnvironment(const nlohmann::ordered_json& json,
                                                      std::string_view formatKey);
std::optional<ImportedEnvironment> convertEnvironment(std::string_view text,
                                                      std::string_view formatKey);
inline std::optional<ImportedEnvironment> convertEnvironment(const std::string& text,
                                                             std::string_view formatKey) {
  return convertEnvironment(std::string_view(text), formatKey);
}
inline std::optional<ImportedEnvironment> convertEnvironment(const char* text,
                                                             std::string_view formatKey) {
  return convertEnvironment(std::string_view(text), formatKey);
}

struct EnvironmentValidation {
  bool valid = false;
  std::string error;
};
EnvironmentValidation validateEnvironment(const std::optional<ImportedEnvironment>& environment);

// The name, or the name followed by " (1)", " (2)" … until no taken name equals it without
// regard to letter case.
std::string nextFreeName(std::string_view name, const std::vector<std::string>& taken);

struct CollectionSummary {
  std::string id;
  std::string name;
};

struct CollectionMatch {
  std::optional<std::string> importedMetaId;
  std::optional<std::string> preselectId;
  std::optional<std::string> matchReason;  // "id" when preselected
  std::vector<std::string> suggestedIds;

  [[nodiscard]] bool matched() const { return preselectId.has_value() || !suggestedIds.empty(); }
  bool operator==(const CollectionMatch&) const = default;
};

// By the id the file carries first, else by name (trimmed, without regard to case).
CollectionMatch matchExistingCollection(const std::optional<std::string>& importedId,
                                        std::string_view importedName,
                                        const std::vector<CollectionSummary>& existing);

}  // namespace vorlent::io

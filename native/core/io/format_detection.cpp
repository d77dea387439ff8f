#include "io/format_detection.h"

#include <algorithm>
#include <cctype>

#include "io/curl_import.h"
#include "io/json_text.h"
#include "io/yaml_text.h"

namespace vorlent::io {
namespace {

// A member that a script would count as present: not null, false, zero or empty text.
bool truthy(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_string()) return !value->get_ref<const std::string&>().empty();
  if (value->is_number()) return value->get<double>() != 0.0;
  return true;
}

bool isList(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_array();
}

// The host of the collection schema's address; any schema naming it is a Postman collection.
constexpr std::string_view postmanSchemaDomain = "getpostman.com";

}  // namespace

std::string formatLabel(std::string_view key) {
  if (key == format::native || key == format::nativeEnvironment) return "Vorlent";
  if (key == format::postman) return "Postman";
  if (key == format::unknown) return "—";
  std::string out(key);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::optional<Json> parseImportText(std::string_view text) {
  const std::string cleaned = cleanImportText(text);
  if (auto json = parseJsonText(cleaned)) return json;
  return parseYamlText(cleaned);
}

std::string detectCollectionFormat(std::string_view text) {
  if (isCurlCommand(text)) return std::string(format::curl);
  auto json = parseImportText(text);
  if (!json) return std::string(format::unknown);
  return detectCollectionFormat(*json);
}

std::string detectCollectionFormat(const Json& json) {
  if (!json.is_object()) return std::string(format::unknown);
  const auto type = textMember(json, "type");
  if (type == "pellax_request" && member(json, "request") != nullptr) {
    return std::string(format::nativeRequest);
  }
  if (type == "kestrine_collection" ||
      (truthy(json, "id") && truthy(json, "name") && isList(json, "items"))) {
    return std::string(format::native);
  }
  if (const Json* info = member(json, "info")) {
    const auto schema = textMember(*info, "schema");
    if (schema && (schema->find(postmanSchemaDomain) != std::string::npos ||
                   schema->find("postman-collection") != std::string::npos)) {
      return std::string(format::postman);
    }
    if (truthy(*info, "name") && isList(json, "item")) return std::string(format::postman);
  }
  if (truthy(json, "paths") && (truthy(json, "openapi") || textMember(json, "swagger") == "2.0")) {
    return std::string(format::openapi);
  }
  return std::string(format::unknown);
}

std::string detectEnvironmentFormat(std::string_view text) {
  auto json = parseJsonText(cleanImportText(text));
  if (!json) return std::string(format::unknown);
  return detectEnvironmentFormat(*json);
}

std::string detectEnvironmentFormat(const Json& json) {
  if (textMember(json, "_postman_variable_scope") == "environment" || isList(json, "values")) {
    return std::string(format::postman);
  }
  const Json* variables = member(json, "variables");
  if (variables != nullptr && variables->is_object()) return std::string(format::nativeEnvironment);
  return std::string(format::unknown);
}

}  // namespace vorlent::io

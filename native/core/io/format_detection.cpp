/*
 * Names the format of an import by looking for a few telltale members; it doesn't validate the
 * document. Collection text passes the cURL test, is cleaned and goes to the fast JSON reader;
 * what that reader refuses goes on to the general JSON reader and then to YAML. One template
 * examines both kinds of tree, so the rules are the same whichever reader took the text.
 * Environment text takes a shorter path that reads JSON only. A text or document that fits no rule
 * yields the unknown key, not an error.
 */
#include "io/format_detection.h"

#include <algorithm>
#include <cctype>

#include "io/curl_import.h"
#include "io/json_text.h"
#include "io/json_view.h"
#include "io/yaml_text.h"
#include "platform/text.h"

namespace vorlent::io {
namespace {

// A member that a script would count as present: not null, false, zero or empty text.
template <typename Node>
bool truthy(const Node& object, std::string_view key) {
  const auto value = object.member(key);
  if (!value || value->isNull()) return false;
  if (value->isBool()) return value->boolValue();
  if (value->isString()) return !value->text().empty();
  if (value->isNumber()) return value->numberValue() != 0.0;
  // Lists and objects count even when empty, so `"paths": {}` passes.
  return true;
}

template <typename Node>
bool isList(const Node& object, std::string_view key) {
  const auto value = object.member(key);
  return value && value->isArray();
}

template <typename Node>
std::optional<std::string_view> textView(const Node& object, std::string_view key) {
  const auto value = object.member(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->text();
}

// The host of the collection schema's address; any schema naming it is a Postman collection.
constexpr std::string_view postmanSchemaDomain = "getpostman.com";

template <typename Node>
std::string detectFormat(const Node& json) {
  // The order of the tests decides when a document fits several: the native types come first, then
  // Postman, then OpenAPI.
  if (!json.isObject()) return std::string(format::unknown);
  const auto type = textView(json, "type");
  if (type == "pellax_request" && json.member("request")) {
    return std::string(format::nativeRequest);
  }
  // The type alone is enough. Without it, a non-empty id and name plus an `items` list are needed;
  // the list itself may be empty.
  if (type == "kestrine_collection" ||
      (truthy(json, "id") && truthy(json, "name") && isList(json, "items"))) {
    return std::string(format::native);
  }
  // OpenAPI documents have an `info` object too, so failing both tests in here must fall through
  // to the `paths` test below.
  if (const auto info = json.member("info")) {
    const auto schema = textView(*info, "schema");
    if (schema && (schema->find(postmanSchemaDomain) != std::string_view::npos ||
                   schema->find("postman-collection") != std::string_view::npos)) {
      return std::string(format::postman);
    }
    if (truthy(*info, "name") && isList(json, "item")) return std::string(format::postman);
  }
  // `openapi` may hold any truthy value, but `swagger` must be the text "2.0": a number 2.0 gives
  // no text view and doesn't match.
  if (truthy(json, "paths") && (truthy(json, "openapi") || textView(json, "swagger") == "2.0")) {
    return std::string(format::openapi);
  }
  return std::string(format::unknown);
}

}  // namespace

std::string formatLabel(std::string_view key) {
  if (key == format::native || key == format::nativeEnvironment) return "Vorlent";
  if (key == format::postman) return "Postman";
  if (key == format::unknown) return "—";
  return platform::toUpperAscii(key);
}

std::optional<Json> parseImportText(std::string_view text) {
  return parseCleanedImportText(cleanImportText(text));
}

std::optional<Json> parseCleanedImportText(std::string_view cleaned) {
  // JSON goes first, so a text that is valid as both takes its values from the JSON reader.
  if (auto json = parseJsonText(cleaned)) return json;
  return parseYamlText(cleaned);
}

std::string detectCollectionFormat(std::string_view text) {
  if (isCurlCommand(text)) return std::string(format::curl);
  const std::string cleaned = cleanImportText(text);
  // A refusal here doesn't mean the text is bad: a repeated key or a `-0` is enough, so the
  // general reader gets its turn. The nodes point into `fast`, which has to outlive the detection.
  if (const auto fast = FastJsonDocument::parse(cleaned))
    return detectCollectionFormatFast(fast->root());
  auto json = parseCleanedImportText(cleaned);
  if (!json) return std::string(format::unknown);
  return detectCollectionFormat(*json);
}

std::string detectCollectionFormat(const Json& json) {
  return detectFormat(JsonNode(json));
}

std::string detectCollectionFormatFast(const FastNode& root) {
  return detectFormat(root);
}

std::string detectEnvironmentFormat(std::string_view text) {
  auto json = parseJsonText(cleanImportText(text));
  if (!json) return std::string(format::unknown);
  return detectEnvironmentFormat(*json);
}

std::string detectEnvironmentFormat(const Json& json) {
  // A `values` list is enough without the scope member, and it wins over a `variables` object in
  // the same document.
  if (textMember(json, "_postman_variable_scope") == "environment" ||
      isList(JsonNode(json), "values")) {
    return std::string(format::postman);
  }
  const Json* variables = member(json, "variables");
  if (variables != nullptr && variables->is_object()) return std::string(format::nativeEnvironment);
  return std::string(format::unknown);
}

}  // namespace vorlent::io

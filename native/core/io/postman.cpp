#include "io/postman.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "io/json_text.h"
#include "model/id.h"

namespace vorlent::io {
namespace {

using model::AuthConfig;
using model::FormDataRow;
using model::KeyValueRow;
using model::RequestSpec;

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool isDisabled(const Json& entry) {
  const Json* disabled = member(entry, "disabled");
  return disabled != nullptr && disabled->is_boolean() && disabled->get<bool>();
}

// Postman writes a missing value as null or leaves it out; both read as "".
std::string valueText(const Json& entry, std::string_view key) {
  const Json* value = member(entry, key);
  if (value == nullptr) return {};
  return scalarText(*value).value_or(std::string());
}

const Json& emptyList() {
  static const Json list = Json::array();
  return list;
}

const Json& listMember(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_array() ? *value : emptyList();
}

// Host labels or path segments, joined; a text is used as it is. A segment written as an
// object carries its text in `value`.
std::string joinParts(const Json& parts, std::string_view separator) {
  if (parts.is_string()) return parts.get<std::string>();
  if (!parts.is_array()) return {};
  std::string out;
  bool first = true;
  for (const Json& part : parts) {
    std::string text;
    if (auto scalar = scalarText(part)) {
      text = std::move(*scalar);
    } else if (part.is_object()) {
      text = valueText(part, "value");
    }
    if (!first) out += separator;
    out += text;
    first = false;
  }
  return out;
}

// Parameters of an authentication type, as a list of key/value entries or, when `allowObject`,
// an object with those fields.
std::optional<std::string> authParam(const Json& params, std::string_view key, bool allowObject) {
  if (params.is_array()) {
    for (const Json& entry : params) {
      if (textMember(entry, "key") == key) {
        const Json* value = member(entry, "value");
        return value == nullptr ? std::string() : scalarText(*value).value_or(std::string());
      }
    }
    return std::nullopt;
  }
  if (allowObject && params.is_object()) {
    const Json* value = member(params, key);
    if (value == nullptr) return std::nullopt;
    return scalarText(*value).value_or(std::string());
  }
  return std::nullopt;
}

// --- collection import ------------------------------------------------------------------------

std::string collectionUrl(const Json& url) {
  if (url.is_string()) return url.get<std::string>();
  if (!url.is_object()) return {};
  if (const Json* raw = member(url, "raw"); raw != nullptr && raw->is_string()) {
    return raw->get<std::string>();
  }
  const Json* host = member(url, "host");
  const Json* path = member(url, "path");
  if (host == nullptr || path == nullptr) return {};
  std::string out;
  if (auto protocol = textMember(url, "protocol")) out = *protocol + "://";
  out += joinParts(*host, ".");
  out += "/" + joinParts(*path, "/");
  return out;
}

KeyValueRow collectionRow(const Json& entry) {
  KeyValueRow row;
  row.key = valueText(entry, "key");
  row.value = valueText(entry, "value");
  row.enabled = !isDisabled(entry);
  return row;
}

FormDataRow formRow(const Json& entry) {
  FormDataRow row;
  row.key = valueText(entry, "key");
  row.value = valueText(entry, "value");
  row.type = textMember(entry, "type") == "file" ? "file" : "text";
  row.enabled = !isDisabled(entry);
  return row;
}

void collectionBody(const Json& body, RequestSpec& spec) {
  const std::string mode = textOr(body, "mode", "");
  if (mode == "raw") {
    std::string raw = textOr(body, "raw", "");
    const Json* options = member(body, "options");
    const Json* rawOptions = options != nullptr ? member(*options, "raw") : nullptr;
    if (rawOptions != nullptr && textMember(*rawOptions, "language") == "json") {
      spec.bodyType = "json";
      spec.body.json = raw.empty() ? "{}" : std::move(raw);
    } else {
      spec.bodyType = "raw";
      spec.body.raw = std::move(raw);
    }
  } else if (mode == "formdata") {
    spec.bodyType = "form-data";
    for (const Json& entry : listMember(body, "formdata")) {
      if (entry.is_object()) spec.body.formData.push_back(formRow(entry));
    }
  } else if (mode == "urlencoded") {
    spec.bodyType = "x-www-form-urlencoded";
    for (const Json& entry : listMember(body, "urlencoded")) {
      if (entry.is_object()) spec.body.urlencoded.push_back(collectionRow(entry));
    }
  }
}

AuthConfig collectionAuth(const Json& auth) {
  AuthConfig out;
  const std::string type = textOr(auth, "type", "");
  const Json* paramsPtr = member(auth, type);
  const Json& params = paramsPtr != nullptr ? *paramsPtr : emptyList();
  if (type == "basic") {
    out.type = "basic";
    model::BasicAuth basic;
    basic.username = authParam(params, "username", true).value_or("");
    basic.password = authParam(params, "password", true).value_or("");
    out.basicAuth = std::move(basic);
  } else if (type == "bearer") {
    out.type = "bearer";
    out.bearerToken = authParam(params, "token", true).value_or("");
  } else if (type == "apikey") {
    out.type = "apikey";
    model::ApiKeyAuth apiKey;
    apiKey.key = authParam(params, "key", true).value_or("");
    apiKey.value = authParam(params, "value", true).value_or("");
    const std::string in = authParam(params, "in", true).value_or("");
    apiKey.in = in == "query" || in == "cookie" ? in : "header";
    out.apiKey = std::move(apiKey);
    // Request assembly sends a key only when it is switched on; an imported key that is never
    // sent would silently break every request that needs it.
    out.apiKeyEnabled = true;
  }
  return out;
}

RequestSpec collectionRequest(const Json& request) {
  RequestSpec spec = model::newRequestSpec();
  if (request.is_string()) {
    // The format allows a request written as its URL alone.
    spec.url = request.get<std::string>();
    return spec;
  }
  if (auto method = textMember(request, "method")) spec.method = upper(*method);
  for (const Json& entry : listMember(request, "header")) {
    if (entry.is_object()) spec.headers.push_back(collectionRow(entry));
  }
  if (const Json* url = member(request, "url")) {
    spec.url = collectionUrl(*url);
    for (const Json& entry : listMember(*url, "query")) {
      if (entry.is_object()) spec.params.push_back(collectionRow(entry));
    }
  }
  if (const Json* body = member(request, "body"); body != nullptr && body->is_object()) {
    collectionBody(*body, spec);
  }
  if (const Json* auth = member(request, "auth"); auth != nullptr && auth->is_object()) {
    spec.auth = collectionAuth(*auth);
  }
  return spec;
}

// A description is usually text; any other value (an object with a content type) is carried
// along unchanged among the record's extra members.
template <typename Node>
void copyDescription(const Json& source, Node& node) {
  const Json* description = member(source, "description");
  if (description == nullptr || description->is_null()) return;
  if (description->is_string()) {
    node.description = description->get<std::string>();
  } else {
    node.extra.members()["description"] = *description;
  }
}

bool convertItems(const Json& items, std::vector<model::TreeItem>& out, int depth) {
  if (!items.is_array()) return true;
  if (depth > maxImportDepth) return false;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    if (const Json* request = member(item, "request")) {
      model::SavedRequest saved;
      saved.id = model::newId();
      saved.name = textOr(item, "name", "Untitled Request");
      saved.request = collectionRequest(*request);
      out.emplace_back(std::move(saved));
    } else if (const Json* children = member(item, "item")) {
      model::Folder folder;
      folder.id = model::newId();
      folder.name = textOr(item, "name", "Untitled Folder");
      copyDescription(item, folder);
      if (!convertItems(*children, folder.items, depth + 1)) return false;
      out.emplace_back(std::move(folder));
    }
  }
  return true;
}

// --- single-request import --------------------------------------------------------------------

using Substitutions = std::vector<std::pair<std::string, std::string>>;

Substitutions readVariables(const Json& source) {
  Substitutions out;
  for (const Json& entry : listMember(source, "variable")) {
    auto key = textMember(entry, "key");
    if (!key) continue;
    out.emplace_back("{{" + *key + "}}", valueText(entry, "value"));
  }
  return out;
}

// Entry by entry in list order, each literal occurrence replaced; text inserted by an entry is
// only seen by the entries after it.
std::string substitute(std::string text, const Substitutions& variables) {
  for (const auto& [placeholder, value] : variables) {
    std::string out;
    std::size_t from = 0;
    while (true) {
      const std::size_t at = text.find(placeholder, from);
      if (at == std::string::npos) break;
      out.append(text, from, at - from);
      out += value;
      from = at + placeholder.size();
    }
    if (from == 0) continue;
    out.append(text, from);
    text = std::move(out);
  }
  return text;
}

const Json* firstRequest(const Json& items, int depth) {
  if (!items.is_array() || depth > maxImportDepth) return nullptr;
  for (const Json& item : items) {
    if (const Json* request = member(item, "request")) return request;
    if (const Json* children = member(item, "item")) {
      if (const Json* found = firstRequest(*children, depth + 1)) return found;
    }
  }
  return nullptr;
}

std::string singleRequestUrl(const Json& url, const Substitutions& variables) {
  if (url.is_string()) return substitute(url.get<std::string>(), variables);
  if (!url.is_object()) return {};
  if (auto raw = textMember(url, "raw")) return substitute(std::move(*raw), variables);
  std::string out = textOr(url, "protocol", "https") + "://";
  if (const Json* host = member(url, "host")) out += joinParts(*host, ".");
  if (const Json* port = member(url, "port")) {
    if (auto text = scalarText(*port)) out += ":" + *text;
  }
  if (const Json* path = member(url, "path")) out += "/" + joinParts(*path, "/");
  return substitute(std::move(out), variables);
}

KeyValueRow enabledRow(const Json& entry, const Substitutions& variables) {
  KeyValueRow row;
  row.key = substitute(valueText(entry, "key"), variables);
  row.value = substitute(valueText(entry, "value"), variables);
  row.enabled = true;
  return row;
}

Status singleRequestBody(const Json& body, const Substitutions& variables, RequestSpec& spec) {
  const std::string mode = textOr(body, "mode", "");
  if (mode == "raw") {
    const std::string raw = textOr(body, "raw", "");
    const Json* options = member(body, "options");
    const Json* rawOptions = options != nullptr ? member(*options, "raw") : nullptr;
    const bool json = (rawOptions != nullptr && textMember(*rawOptions, "language") == "json") ||
                      (!nestsDeeperThan(raw, maxImportDepth) && Json::accept(raw));
    std::string text = substitute(raw, variables);
    if (json) {
      spec.bodyType = "json";
      spec.body.json = std::move(text);
    } else {
      spec.bodyType = "raw";
      spec.body.raw = std::move(text);
    }
  } else if (mode == "urlencoded") {
    spec.bodyType = "x-www-form-urlencoded";
    for (const Json& entry : listMember(body, "urlencoded")) {
      if (entry.is_object() && !isDisabled(entry)) {
        spec.body.urlencoded.push_back(enabledRow(entry, variables));
      }
    }
  } else if (mode == "formdata") {
    spec.bodyType = "form-data";
    for (const Json& entry : listMember(body, "formdata")) {
      if (!entry.is_object() || isDisabled(entry)) continue;
      FormDataRow row = formRow(entry);
      row.key = substitute(std::move(row.key), variables);
      row.value = substitute(std::move(row.value), variables);
      row.enabled = true;
      spec.body.formData.push_back(std::move(row));
    }
  } else if (mode == "graphql") {
    const Json* graphql = member(body, "graphql");
    Json payload = Json::object();
    if (graphql != nullptr) {
      if (const Json* query = member(*graphql, "query"); query != nullptr && !query->is_null()) {
        payload["query"] = *query;
      }
    }
    const Json* vars = graphql != nullptr ? member(*graphql, "variables") : nullptr;
    if (vars == nullptr || vars->is_null() ||
        (vars->is_string() && vars->get<std::string>().empty())) {
      payload["variables"] = Json::object();
    } else if (vars->is_string()) {
      auto parsed = parseJsonText(vars->get<std::string>());
      if (!parsed) return Status::failure(postmanInvalidInnerJsonMessage, "INVALID_JSON");
      payload["variables"] = std::move(*parsed);
    } else {
      payload["variables"] = *vars;
    }
    spec.bodyType = "json";
    spec.body.json = dumpIndented(payload);
  }
  return okStatus();
}

AuthConfig singleRequestAuth(const Json& auth, const Substitutions& variables) {
  AuthConfig out;
  const std::string type = textOr(auth, "type", "");
  const Json* paramsPtr = member(auth, type);
  if (paramsPtr == nullptr || !paramsPtr->is_array()) return out;
  const Json& params = *paramsPtr;
  if (type == "bearer") {
    if (auto token = authParam(params, "token", false)) {
      out.type = "bearer";
      out.bearerToken = substitute(std::move(*token), variables);
    }
  } else if (type == "basic") {
    out.type = "basic";
    model::BasicAuth basic;
    basic.username = substitute(authParam(params, "username", false).value_or(""), variables);
    basic.password = substitute(authParam(params, "password", false).value_or(""), variables);
    out.basicAuth = std::move(basic);
  } else if (type == "apikey") {
    out.type = "apikey";
    model::ApiKeyAuth apiKey;
    apiKey.key = substitute(authParam(params, "key", false).value_or("X-API-Key"), variables);
    apiKey.value = substitute(authParam(params, "value", false).value_or(""), variables);
    apiKey.in = authParam(params, "in", false).value_or("header");
    out.apiKey = std::move(apiKey);
    out.apiKeyEnabled = true;  // as in the collection import: a key that is never sent is lost
  }
  return out;
}

Result<RequestSpec> singleRequest(const Json& request, const Substitutions& variables) {
  RequestSpec spec = model::newRequestSpec();
  if (request.is_string()) {
    spec.url = substitute(request.get<std::string>(), variables);
    return spec;
  }
  static constexpr std::array<std::string_view, 7> methods = {"GET",   "POST",    "PUT", "DELETE",
                                                              "PATCH", "OPTIONS", "HEAD"};
  if (auto method = textMember(request, "method")) {
    std::string upperMethod = upper(*method);
    if (std::find(methods.begin(), methods.end(), upperMethod) != methods.end()) {
      spec.method = std::move(upperMethod);
    }
  }
  if (const Json* url = member(request, "url")) {
    spec.url = singleRequestUrl(*url, variables);
    for (const Json& entry : listMember(*url, "query")) {
      if (entry.is_object() && !isDisabled(entry))
        spec.params.push_back(enabledRow(entry, variables));
    }
  }
  for (const Json& entry : listMember(request, "header")) {
    if (entry.is_object() && !isDisabled(entry))
      spec.headers.push_back(enabledRow(entry, variables));
  }
  if (const Json* body = member(request, "body"); body != nullptr && body->is_object()) {
    if (Status status = singleRequestBody(*body, variables, spec); !status) return status.error();
  }
  if (const Json* auth = member(request, "auth"); auth != nullptr && auth->is_object()) {
    spec.auth = singleRequestAuth(*auth, variables);
  }
  return spec;
}

}  // namespace

bool isPostmanCollection(const Json& json) {
  const Json* info = member(json, "info");
  if (info == nullptr) return false;
  auto schema = textMember(*info, "schema");
  return schema && schema->find("collection") != std::string::npos;
}

bool isPostmanCollection(std::string_view text) {
  auto json = parseJsonText(text);
  return json && isPostmanCollection(*json);
}

Result<model::Collection> importPostmanCollection(const Json& json) {
  const Json* info = member(json, "info");
  const Json* name = info != nullptr ? member(*info, "name") : nullptr;
  if (name == nullptr || !name->is_string()) {
    return Result<model::Collection>::failure(postmanInvalidCollectionMessage, "INVALID_FORMAT");
  }
  model::Collection collection;
  collection.id = model::newId();
  collection.name = name->get<std::string>();
  copyDescription(*info, collection);
  if (const Json* items = member(json, "item")) {
    if (!convertItems(*items, collection.items, 1)) {
      return Result<model::Collection>::failure(postmanInvalidCollectionMessage, "TOO_DEEP");
    }
  }
  return collection;
}

Result<RequestSpec> importPostmanRequest(std::string_view text) {
  auto json = parseJsonText(text);
  if (!json) return Result<RequestSpec>::failure(postmanInvalidJsonMessage, "INVALID_JSON");
  return importPostmanRequest(*json);
}

Result<RequestSpec> importPostmanRequest(const Json& json) {
  const Json* request = nullptr;
  if (isPostmanCollection(json)) {
    request = firstRequest(listMember(json, "item"), 1);
    if (request == nullptr)
      return Result<RequestSpec>::failure(postmanNoRequestsMessage, "NO_REQUESTS");
  } else if (member(json, "request") != nullptr) {
    request = member(json, "request");
  } else if (member(json, "method") != nullptr) {
    request = &json;
  } else {
    return Result<RequestSpec>::failure(postmanInvalidFormatMessage, "INVALID_FORMAT");
  }
  return singleRequest(*request, readVariables(json));
}

ImportedEnvironment importPostmanEnvironment(const Json& json) {
  ImportedEnvironment out;
  auto id = textMember(json, "id");
  out.id = id && !id->empty() ? std::move(*id) : model::newId();
  auto name = textMember(json, "name");
  out.name = name && !name->empty() ? std::move(*name) : "Imported Environment";
  for (const Json& entry : listMember(json, "values")) {
    const Json* enabled = member(entry, "enabled");
    if (enabled != nullptr && enabled->is_boolean() && !enabled->get<bool>()) continue;
    auto key = textMember(entry, "key");
    if (!key || key->empty()) continue;
    out.variables.set(std::move(*key), valueText(entry, "value"));
  }
  return out;
}

}  // namespace vorlent::io

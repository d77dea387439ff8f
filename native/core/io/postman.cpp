/*
 * Turns Postman documents into the program's own collection, request and environment models. The
 * collection path (convertCollection, convertItems, collectionRequest) is written as templates
 * over a node view; it keeps disabled rows switched off and leaves {{name}} placeholders as
 * written. The single-request path works on a Json tree: importPostmanRequest picks one request,
 * readVariables collects the document's variables, and singleRequest drops disabled rows and puts
 * variable values into the URL, rows, raw bodies and credentials. The two paths read the same
 * format by different rules, so a change to one does not carry over to the other.
 */
#include "io/postman.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "io/json_text.h"
#include "io/json_view.h"
#include "model/id.h"
#include "platform/text.h"

namespace vorlent::io {
namespace {

using model::AuthConfig;
using model::FormDataRow;
using model::KeyValueRow;
using model::RequestSpec;

// The converters below are templates over a node view (io/json_view.h): the collection import
// runs on big files through the fast reader, and on documents the general reader built.

template <typename Node>
bool isDisabled(const Node& entry) {
  const auto disabled = entry.member("disabled");
  // A boolean true is needed to disable an entry; a missing member or a text such as "true" leaves
  // it enabled.
  return disabled && disabled->isBool() && disabled->boolValue();
}

// Hands out a view instead of a copy, so a caller that keeps the text beyond the document must
// make a std::string of it, as textOrFallback does.
template <typename Node>
std::optional<std::string_view> textView(const Node& object, std::string_view key) {
  const auto value = object.member(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->text();
}

// The fallback stands in for a missing or non-text member, not for an empty text: a request whose
// name is "" keeps that empty name.
template <typename Node>
std::string textOrFallback(const Node& object, std::string_view key, std::string_view fallback) {
  return std::string(textView(object, key).value_or(fallback));
}

// Postman writes a missing value as null or leaves it out; both read as "".
template <typename Node>
std::string valueText(const Node& entry, std::string_view key) {
  const auto value = entry.member(key);
  if (!value) return {};
  return value->scalarText().value_or(std::string());
}

// Calls `visit` with each element of the list member `key`; nothing when it is no list.
template <typename Node, typename Visit>
void forEachListed(const Node& object, std::string_view key, Visit&& visit) {
  if (const auto list = object.member(key)) list->forEachElement(visit);
}

// Host labels or path segments, joined; a text is used as it is. A segment written as an
// object carries its text in `value`.
template <typename Node>
std::string joinParts(const Node& parts, std::string_view separator) {
  if (parts.isString()) return std::string(parts.text());
  if (!parts.isArray()) return {};
  std::string out;
  // A flag is used instead of testing `out` for emptiness, because a leading empty part must still
  // get its separator: ["", "v1"] joined with "/" gives "/v1".
  bool first = true;
  parts.forEachElement([&](const Node& part) {
    if (!first) out += separator;
    first = false;
    if (auto scalar = part.scalarText()) {
      out += *scalar;
    } else if (part.isObject()) {
      out += valueText(part, "value");
    }
  });
  return out;
}

// Parameters of an authentication type, as a list of key/value entries or, when `allowObject`,
// an object with those fields.
template <typename Node>
std::optional<std::string> authParam(const Node& params, std::string_view key, bool allowObject) {
  // The result separates "not there" (nullopt) from "there without a usable value" (an empty
  // text). singleRequestAuth depends on this: its defaults apply to absent parameters, while an
  // entry that has the key but no value yields "".
  if (params.isArray()) {
    std::optional<std::string> found;
    params.forEachElement([&](const Node& entry) {
      // The first entry with the wanted key wins and later duplicates are passed over. An entry
      // without a text `key` compares unequal to any key and is skipped too.
      if (found || textView(entry, "key") != key) return;
      const auto value = entry.member("value");
      found = value ? value->scalarText().value_or(std::string()) : std::string();
    });
    return found;
  }
  if (allowObject && params.isObject()) {
    const auto value = params.member(key);
    if (!value) return std::nullopt;
    return value->scalarText().value_or(std::string());
  }
  return std::nullopt;
}

// Any type other than exactly "file" becomes "text", including a missing one. The single-request
// import reuses this row and then substitutes variables in its key and value.
template <typename Node>
FormDataRow formRow(const Node& entry) {
  FormDataRow row;
  row.key = valueText(entry, "key");
  row.value = valueText(entry, "value");
  row.type = textView(entry, "type") == "file" ? "file" : "text";
  row.enabled = !isDisabled(entry);
  return row;
}

// --- collection import ------------------------------------------------------------------------

template <typename Node>
std::string collectionUrl(const Node& url) {
  if (url.isString()) return std::string(url.text());
  if (!url.isObject()) return {};
  if (auto raw = textView(url, "raw")) return std::string(*raw);
  const auto host = url.member("host");
  const auto path = url.member("path");
  if (!host || !path) return {};
  std::string out;
  if (auto protocol = textView(url, "protocol")) {
    out = *protocol;
    out += "://";
  }
  out += joinParts(*host, ".");
  out += "/" + joinParts(*path, "/");
  return out;
}

template <typename Node>
KeyValueRow collectionRow(const Node& entry) {
  KeyValueRow row;
  row.key = valueText(entry, "key");
  row.value = valueText(entry, "value");
  row.enabled = !isDisabled(entry);
  return row;
}

// Each object element of the list member `key` as a row.
template <typename Node, typename Row, typename Convert>
void readRows(const Node& object, std::string_view key, std::vector<Row>& rows, Convert convert) {
  forEachListed(object, key, [&](const Node& entry) {
    // Elements that are not objects are dropped without failing the import.
    if (entry.isObject()) rows.push_back(convert(entry));
  });
}

template <typename Node>
void collectionBody(const Node& body, RequestSpec& spec) {
  const auto mode = textView(body, "mode");
  if (mode == "raw") {
    std::string raw = textOrFallback(body, "raw", "");
    const auto options = body.member("options");
    const auto rawOptions = options ? options->member("raw") : std::nullopt;
    if (rawOptions && textView(*rawOptions, "language") == "json") {
      spec.bodyType = "json";
      // An empty body marked as JSON becomes "{}", so the JSON field holds a parsable document.
      // The single-request import does not do this.
      spec.body.json = raw.empty() ? "{}" : std::move(raw);
    } else {
      spec.bodyType = "raw";
      spec.body.raw = std::move(raw);
    }
  } else if (mode == "formdata") {
    spec.bodyType = "form-data";
    readRows(body, "formdata", spec.body.formData, [](const Node& e) { return formRow(e); });
  } else if (mode == "urlencoded") {
    spec.bodyType = "x-www-form-urlencoded";
    readRows(body, "urlencoded", spec.body.urlencoded,
             [](const Node& e) { return collectionRow(e); });
  }
}

template <typename Node>
AuthConfig collectionAuth(const Node& auth) {
  AuthConfig out;
  const std::string type = textOrFallback(auth, "type", "");
  // The parameters sit under a member named after the type itself, so type "bearer" reads the
  // member "bearer". A type that matches none of the branches below returns the default
  // AuthConfig.
  const auto paramsFound = auth.member(type);
  // Absent parameters read as an empty list.
  const auto param = [&](std::string_view key) {
    // Missing parameters do not cancel the authentication: a "basic" entry without any still
    // yields type "basic" with an empty user name and password.
    return paramsFound ? authParam(*paramsFound, key, true).value_or("") : std::string();
  };
  if (type == "basic") {
    out.type = "basic";
    model::BasicAuth basic;
    basic.username = param("username");
    basic.password = param("password");
    out.basicAuth = std::move(basic);
  } else if (type == "bearer") {
    out.type = "bearer";
    out.bearerToken = param("token");
  } else if (type == "apikey") {
    out.type = "apikey";
    model::ApiKeyAuth apiKey;
    apiKey.key = param("key");
    apiKey.value = param("value");
    const std::string in = param("in");
    // Only "query" and "cookie" are carried over; anything else, including an absent place,
    // becomes "header".
    apiKey.in = in == "query" || in == "cookie" ? in : "header";
    out.apiKey = std::move(apiKey);
    // Request assembly sends a key only when it is switched on; an imported key that is never
    // sent would silently break every request that needs it.
    out.apiKeyEnabled = true;
  }
  return out;
}

template <typename Node>
RequestSpec collectionRequest(const Node& request) {
  RequestSpec spec = model::newRequestSpec();
  if (request.isString()) {
    // The format allows a request written as its URL alone.
    spec.url = std::string(request.text());
    return spec;
  }
  // Whatever method the file names is kept in upper case, so "purge" becomes "PURGE".
  // singleRequest, by contrast, accepts a fixed list.
  if (auto method = textView(request, "method")) spec.method = platform::toUpperAscii(*method);
  readRows(request, "header", spec.headers, [](const Node& e) { return collectionRow(e); });
  if (const auto url = request.member("url")) {
    spec.url = collectionUrl(*url);
    readRows(*url, "query", spec.params, [](const Node& e) { return collectionRow(e); });
  }
  if (const auto body = request.member("body"); body && body->isObject()) {
    collectionBody(*body, spec);
  }
  if (const auto auth = request.member("auth"); auth && auth->isObject()) {
    spec.auth = collectionAuth(*auth);
  }
  return spec;
}

// A description is usually text; any other value (an object with a content type) is carried
// along unchanged among the record's extra members.
template <typename Node, typename Record>
void copyDescription(const Node& source, Record& record) {
  const auto description = source.member("description");
  if (!description || description->isNull()) return;
  if (description->isString()) {
    record.description = std::string(description->text());
  } else {
    record.extra.members()["description"] = description->toJson();
  }
}

// Appends the converted items to `out` and returns false once a list lies deeper than
// maxImportDepth, which bounds the recursion. The caller must then discard the result, since `out`
// may already hold earlier siblings. A value that is no list counts as an empty one.
template <typename Node>
bool convertItems(const Node& items, std::vector<model::TreeItem>& out, int depth) {
  if (!items.isArray()) return true;
  if (depth > maxImportDepth) return false;
  bool ok = true;
  items.forEachElement([&](const Node& item) {
    // The visitor cannot stop the iteration, so after a failure in a nested folder the remaining
    // elements are passed over here.
    if (!ok || !item.isObject()) return;
    // An element with a `request` is a request even if it also has an `item` list; one with
    // neither is skipped. Ids are newly made, not read from the file, so importing the same file
    // twice does not produce clashing ids.
    if (const auto request = item.member("request")) {
      model::SavedRequest saved;
      saved.id = model::newId();
      saved.name = textOrFallback(item, "name", "Untitled Request");
      saved.request = collectionRequest(*request);
      out.emplace_back(std::move(saved));
    } else if (const auto children = item.member("item")) {
      model::Folder folder;
      folder.id = model::newId();
      folder.name = textOrFallback(item, "name", "Untitled Folder");
      copyDescription(item, folder);
      ok = convertItems(*children, folder.items, depth + 1);
      if (ok) out.emplace_back(std::move(folder));
    }
  });
  return ok;
}

template <typename Node>
Result<model::Collection> convertCollection(const Node& root) {
  const auto info = root.member("info");
  const auto name = info ? info->member("name") : std::nullopt;
  // The name must be a text, though it may be empty. Passing this test also proves that `info`
  // exists, which the dereference in copyDescription below relies on.
  if (!name || !name->isString()) {
    return Result<model::Collection>::failure(postmanInvalidCollectionMessage, "INVALID_FORMAT");
  }
  model::Collection collection;
  collection.id = model::newId();
  collection.name = std::string(name->text());
  copyDescription(*info, collection);
  if (const auto items = root.member("item")) {
    // Top-level items count as depth 1. Exceeding the limit fails the whole import instead of
    // returning a shortened tree; the message is the same as for a bad format, and the code
    // TOO_DEEP tells the two apart.
    if (!convertItems(*items, collection.items, 1)) {
      return Result<model::Collection>::failure(postmanInvalidCollectionMessage, "TOO_DEEP");
    }
  }
  return collection;
}

// --- single-request import --------------------------------------------------------------------

const Json& emptyList() {
  // A static list gives listMember something to return by reference that outlives the call; a
  // temporary would dangle.
  static const Json list = Json::array();
  return list;
}

// Lets callers loop without checking first: a missing member or one that is no list gives zero
// rounds. Otherwise the reference points into `object`, which must outlive its use.
const Json& listMember(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_array() ? *value : emptyList();
}

using Substitutions = std::vector<std::pair<std::string, std::string>>;

Substitutions readVariables(const Json& source) {
  Substitutions out;
  for (const Json& entry : listMember(source, "variable")) {
    auto key = textMember(entry, "key");
    if (!key) continue;
    // The braces are stored with the key, so a variable "host" is searched for as "{{host}}". This
    // also means a placeholder is at least four characters long, even for an empty key, which
    // substitute needs in order to advance.
    out.emplace_back("{{" + *key + "}}", valueText(JsonNode(entry), "value"));
  }
  return out;
}

// Entry by entry in list order, each literal occurrence replaced; text inserted by an entry is
// only seen by the entries after it.
std::string substitute(std::string text, const Substitutions& variables) {
  // With {{base}} = "{{host}}/v1" listed before {{host}} = "a.com", "{{base}}/x" becomes
  // "{{host}}/v1/x" and then "a.com/v1/x". In the opposite order {{host}} stays unresolved.
  for (const auto& [placeholder, value] : variables) {
    std::string out;
    std::size_t from = 0;
    while (true) {
      const std::size_t at = text.find(placeholder, from);
      if (at == std::string::npos) break;
      out.append(text, from, at - from);
      out += value;
      // The search goes on behind the placeholder in the old text, never inside the inserted
      // value, so a variable whose value contains its own placeholder cannot loop forever.
      from = at + placeholder.size();
    }
    // Still 0 means this placeholder did not occur, because a match moves `from` on by at least
    // its length; the text is kept without copying.
    if (from == 0) continue;
    out.append(text, from);
    text = std::move(out);
  }
  return text;
}

// Searches depth first in list order, so a request inside the first folder comes before one listed
// after that folder. Branches below maxImportDepth are passed over instead of failing the import.
// The pointer refers into the given document and is valid only as long as that lives.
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
  if (const Json* host = member(url, "host")) out += joinParts(JsonNode(*host), ".");
  if (const Json* port = member(url, "port")) {
    if (auto text = scalarText(*port)) out += ":" + *text;
  }
  if (const Json* path = member(url, "path")) out += "/" + joinParts(JsonNode(*path), "/");
  return substitute(std::move(out), variables);
}

// Sets the row enabled without looking at the entry; callers filter out disabled entries
// beforehand.
KeyValueRow enabledRow(const Json& entry, const Substitutions& variables) {
  KeyValueRow row;
  row.key = substitute(valueText(JsonNode(entry), "key"), variables);
  row.value = substitute(valueText(JsonNode(entry), "value"), variables);
  row.enabled = true;
  return row;
}

Status singleRequestBody(const Json& body, const Substitutions& variables, RequestSpec& spec) {
  const std::string mode = textOr(body, "mode", "");
  if (mode == "raw") {
    const std::string raw = textOr(body, "raw", "");
    const Json* options = member(body, "options");
    const Json* rawOptions = options != nullptr ? member(*options, "raw") : nullptr;
    // Judged on the text before substitution. A body {"id": {{id}}} is not valid JSON as written,
    // so without the language option it is stored as raw, even if the variable holds a number.
    // Text nested too deeply is not tried as JSON either.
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
      if (entry.is_object() && !isDisabled(JsonNode(entry))) {
        spec.body.urlencoded.push_back(enabledRow(entry, variables));
      }
    }
  } else if (mode == "formdata") {
    spec.bodyType = "form-data";
    for (const Json& entry : listMember(body, "formdata")) {
      if (!entry.is_object() || isDisabled(JsonNode(entry))) continue;
      FormDataRow row = formRow(JsonNode(entry));
      row.key = substitute(std::move(row.key), variables);
      row.value = substitute(std::move(row.value), variables);
      row.enabled = true;
      spec.body.formData.push_back(std::move(row));
    }
  } else if (mode == "graphql") {
    const Json* graphql = member(body, "graphql");
    // A GraphQL body becomes the JSON object sent over HTTP, with `query` and `variables`. An
    // absent or null query is left out, while `variables` is written in every case, as {} when
    // there are none.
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
      // Variables are often stored as JSON text, so "{\"id\": 1}" has to be parsed to land as an
      // object and not as a quoted string. Text that does not parse fails the whole request
      // import, which is why this function returns a Status.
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
  // Parameters must be a list here; otherwise the default AuthConfig is returned, whatever the
  // type says.
  if (paramsPtr == nullptr || !paramsPtr->is_array()) return out;
  const Json& params = *paramsPtr;
  if (type == "bearer") {
    // A bearer entry without a token leaves the authentication at its default, whereas basic and
    // apikey set their type even when parameters are absent.
    if (auto token = authParam(JsonNode(params), "token", false)) {
      out.type = "bearer";
      out.bearerToken = substitute(std::move(*token), variables);
    }
  } else if (type == "basic") {
    out.type = "basic";
    model::BasicAuth basic;
    basic.username =
        substitute(authParam(JsonNode(params), "username", false).value_or(""), variables);
    basic.password =
        substitute(authParam(JsonNode(params), "password", false).value_or(""), variables);
    out.basicAuth = std::move(basic);
  } else if (type == "apikey") {
    out.type = "apikey";
    model::ApiKeyAuth apiKey;
    apiKey.key =
        substitute(authParam(JsonNode(params), "key", false).value_or("X-API-Key"), variables);
    apiKey.value = substitute(authParam(JsonNode(params), "value", false).value_or(""), variables);
    apiKey.in = authParam(JsonNode(params), "in", false).value_or("header");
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
    std::string upperMethod = platform::toUpperAscii(*method);
    // A method outside the list leaves the one newRequestSpec supplied: "post" is stored as
    // "POST", while "PURGE" is ignored.
    if (std::find(methods.begin(), methods.end(), upperMethod) != methods.end()) {
      spec.method = std::move(upperMethod);
    }
  }
  if (const Json* url = member(request, "url")) {
    spec.url = singleRequestUrl(*url, variables);
    for (const Json& entry : listMember(*url, "query")) {
      if (entry.is_object() && !isDisabled(JsonNode(entry)))
        spec.params.push_back(enabledRow(entry, variables));
    }
  }
  for (const Json& entry : listMember(request, "header")) {
    if (entry.is_object() && !isDisabled(JsonNode(entry)))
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

// Recognition rests on the schema text in `info` containing "collection"; the name and items are
// not looked at, so a recognised document can still fail in convertCollection.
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
  return convertCollection(JsonNode(json));
}

Result<model::Collection> importPostmanCollectionFast(const FastNode& root) {
  return convertCollection(root);
}

Result<RequestSpec> importPostmanRequest(std::string_view text) {
  auto json = parseJsonText(text);
  if (!json) return Result<RequestSpec>::failure(postmanInvalidJsonMessage, "INVALID_JSON");
  return importPostmanRequest(*json);
}

Result<RequestSpec> importPostmanRequest(const Json& json) {
  const Json* request = nullptr;
  // The order of the tests matters: a recognised collection yields its first request, then comes a
  // document wrapping a `request`, and last a bare request known by its `method`. Testing `method`
  // earlier could take a wrapper for the request itself.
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
  // Variables come from the top level of the document, not from the chosen request or the folders
  // around it. `request` points into `json`, so both stay valid throughout the conversion.
  return singleRequest(*request, readVariables(json));
}

// Has no failure result: a missing or empty id is replaced by a new one and a missing or empty
// name by a fixed text, and entries without a usable key are skipped.
ImportedEnvironment importPostmanEnvironment(const Json& json) {
  ImportedEnvironment out;
  auto id = textMember(json, "id");
  out.id = id && !id->empty() ? std::move(*id) : model::newId();
  auto name = textMember(json, "name");
  out.name = name && !name->empty() ? std::move(*name) : "Imported Environment";
  for (const Json& entry : listMember(json, "values")) {
    const Json* enabled = member(entry, "enabled");
    // An entry is dropped only for a boolean false; with no `enabled` member it is kept. The type
    // test must come first because get<bool>() throws on other types.
    if (enabled != nullptr && enabled->is_boolean() && !enabled->get<bool>()) continue;
    auto key = textMember(entry, "key");
    if (!key || key->empty()) continue;
    out.variables.set(std::move(*key), valueText(JsonNode(entry), "value"));
  }
  return out;
}

}  // namespace vorlent::io

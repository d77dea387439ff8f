/*
 * Turns actions, each a type name plus a JSON payload, into edits of the one request held as
 * state. `handlers` builds the table from type name to handler; row lists and text fields share
 * generic handlers that reach their member through an accessor function. A handler answers false
 * when it refuses the payload or finds nothing to change, and in that case it has left the state
 * untouched. Each table entry is wrapped so that a successful edit is followed by a check of the
 * body mode against method and headers. `restore` replaces the state directly, outside that table.
 */
#include "store/request_slice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/id.h"
#include "platform/percent.h"
#include "platform/text.h"

namespace vorlent::store {
namespace {

using model::FormDataRow;
using model::KeyValueRow;
using model::RequestSpec;

// The pointer leads into `payload`, so it is good only as long as the payload is. A missing key
// and a payload that is not an object both give nullptr, while a key holding null gives a pointer
// to a JSON null; callers that treat null specially test for it themselves.
const Json* member(const Json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

// Only whole-number JSON values count, so 2.0 and "2" give nothing. The upper bound is left to the
// caller, which knows the list.
std::optional<std::size_t> indexOf(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // Unsigned values are read as such first; going through int64 would turn very large ones
  // negative.
  if (value->is_number_unsigned()) return value->get<std::size_t>();
  const auto signedIndex = value->get<std::int64_t>();
  if (signedIndex < 0) return std::nullopt;
  return static_cast<std::size_t>(signedIndex);
}

// "+" is a space and each run of escapes must spell whole UTF-8 characters; a piece that does
// not decode is kept as typed.
std::string decodeOrKeep(std::string_view raw) {
  return platform::percentDecodeOrKeep(raw, platform::PlusSign::Space);
}

// Parses one row, giving nothing for a null pointer as well as for a failed parse, so the result
// of `member` can be passed straight in. There is no general definition: a new row type needs its
// own specialization before the handlers below can use it.
template <typename Row>
std::optional<Row> rowOf(const Json* json);

template <>
std::optional<KeyValueRow> rowOf<KeyValueRow>(const Json* json) {
  if (json == nullptr) return std::nullopt;
  auto row = model::parseKeyValueRow(*json);
  if (!row) return std::nullopt;
  return std::move(row).value();
}

template <>
std::optional<FormDataRow> rowOf<FormDataRow>(const Json* json) {
  if (json == nullptr) return std::nullopt;
  auto row = model::parseFormDataRow(*json);
  if (!row) return std::nullopt;
  return std::move(row).value();
}

// Handlers over one row list of the request, chosen by an accessor.
template <typename Row>
using RowList = std::vector<Row>& (*)(RequestSpec&);

// The payload is the row itself. The handler holds the accessor function rather than a reference
// to a list, so it finds the list anew in whatever state it is given.
template <typename Row>
TypedSlice<RequestSpec>::Handler appendRow(RowList<Row> list) {
  return [list](RequestSpec& state, const Json& payload) {
    auto row = rowOf<Row>(&payload);
    if (!row) return false;
    // A new row starts switched on, whatever the payload says.
    row->enabled = true;
    list(state).push_back(std::move(*row));
    return true;
  };
}

// A new query row gets a name of its own, so it is sent (and previewed) before anyone types one.
bool addNumberedQueryParam(RequestSpec& state, const Json&) {
  KeyValueRow row;
  // The number is the row count plus one: with two rows present the new one is called param_3.
  row.key = "param_" + std::to_string(state.params.size() + 1);
  row.value = "";
  row.enabled = true;
  state.params.push_back(std::move(row));
  return true;
}

// The payload is an object with "index" and the new row under `rowKey`. The row is replaced whole,
// including its switched-on flag, which is not forced here as it is when appending. Only the
// pointer `rowKey` is kept, so it must outlive the handler, as a string literal does.
template <typename Row>
TypedSlice<RequestSpec>::Handler replaceRow(RowList<Row> list, const char* rowKey) {
  return [list, rowKey](RequestSpec& state, const Json& payload) {
    const auto index = indexOf(member(payload, "index"));
    auto row = rowOf<Row>(member(payload, rowKey));
    auto& rows = list(state);
    // An index past the end would leave holes in the list; only rows that exist are replaced.
    if (!index || !row || *index >= rows.size()) return false;
    rows[*index] = std::move(*row);
    return true;
  };
}

// The payload is the bare index, not an object. Rows behind the removed one move up by one, so an
// index taken before the removal may then name a different row.
template <typename Row>
TypedSlice<RequestSpec>::Handler removeRow(RowList<Row> list) {
  return [list](RequestSpec& state, const Json& payload) {
    const auto index = indexOf(&payload);
    auto& rows = list(state);
    if (!index || *index >= rows.size()) return false;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
  };
}

std::vector<KeyValueRow>& headers(RequestSpec& r) {
  return r.headers;
}
std::vector<KeyValueRow>& params(RequestSpec& r) {
  return r.params;
}
std::vector<KeyValueRow>& pathParams(RequestSpec& r) {
  return r.pathParams;
}
std::vector<KeyValueRow>& urlencoded(RequestSpec& r) {
  return r.body.urlencoded;
}
std::vector<FormDataRow>& formData(RequestSpec& r) {
  return r.body.formData;
}

// Stores any string without checking it against known values. For the method and the body type,
// the wrapper from `keepingBodyLock` corrects the body mode afterwards.
TypedSlice<RequestSpec>::Handler setText(std::string& (*field)(RequestSpec&)) {
  return [field](RequestSpec& state, const Json& payload) {
    if (!payload.is_string()) return false;
    field(state) = payload.get<std::string>();
    return true;
  };
}

std::string& methodOf(RequestSpec& r) {
  return r.method;
}
std::string& urlOf(RequestSpec& r) {
  return r.url;
}
std::string& bodyTypeOf(RequestSpec& r) {
  return r.bodyType;
}
std::string& jsonBodyOf(RequestSpec& r) {
  return r.body.json;
}
std::string& rawBodyOf(RequestSpec& r) {
  return r.body.raw;
}
std::string& binaryPathOf(RequestSpec& r) {
  return r.body.binaryPath;
}

bool setUrlAndExtractParams(RequestSpec& state, const Json& payload) {
  if (!payload.is_string()) return false;
  const auto typed = payload.get<std::string>();
  // An address built from variables is kept whole: its query may only exist after resolving.
  if (typed.find("{{") != std::string::npos && typed.find("}}") != std::string::npos) {
    // The query rows are left alone here, even when the address also carries a literal query.
    state.url = typed;
    return true;
  }
  // The fragment is cut off before "?" is looked for, so a "?" behind the "#" does not start a
  // query. Without a "#", find gives npos and substr keeps the whole text.
  const std::string_view text = std::string_view(typed).substr(0, typed.find('#'));
  const auto question = text.find('?');
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : text.substr(question + 1);
  // An address with no query, or ending in a bare "?", keeps the current rows; any other query
  // replaces the whole list.
  if (!query.empty()) state.params = parseQueryRows(query);
  state.url = std::string(text.substr(0, question));
  return true;
}

// Rebuilds the path rows to match the placeholders of the URL in the payload; the URL of the state
// is neither read nor changed. Rows come out in placeholder order, known names keep their row and
// the rest are dropped. With rows id = 7 and old = 1, "/u/{id}/{tab}" leaves id = 7 followed by a
// new row for tab.
bool syncPathParamsFromUrl(RequestSpec& state, const Json& payload) {
  if (!payload.is_string()) return false;
  std::vector<KeyValueRow> rows;
  for (std::string& name : pathPlaceholders(payload.get<std::string>())) {
    const auto existing = std::find_if(state.pathParams.begin(), state.pathParams.end(),
                                       [&name](const KeyValueRow& row) { return row.key == name; });
    if (existing != state.pathParams.end()) {
      rows.push_back(*existing);
    } else {
      KeyValueRow row;
      // The name may be moved only now, since the search above compares against it.
      row.key = std::move(name);
      rows.push_back(std::move(row));
    }
  }
  // The same rows in the same order count as no change.
  if (rows == state.pathParams) return false;
  state.pathParams = std::move(rows);
  return true;
}

// All or nothing: the rows are gathered aside, so one bad element refuses the payload and the
// current list stays whole.
bool setPathParams(RequestSpec& state, const Json& payload) {
  if (!payload.is_array()) return false;
  std::vector<KeyValueRow> rows;
  for (const Json& json : payload) {
    auto row = rowOf<KeyValueRow>(&json);
    if (!row) return false;
    rows.push_back(std::move(*row));
  }
  state.pathParams = std::move(rows);
  return true;
}

bool setAuth(RequestSpec& state, const Json& payload) {
  auto auth = model::parseAuthConfig(payload);
  if (!auth) return false;
  state.auth = std::move(auth).value();
  return true;
}

// Replaces the settings as a whole, whereas `updateSettings` lays the payload over the current
// ones.
bool setSettings(RequestSpec& state, const Json& payload) {
  auto settings = model::parseRequestSettings(payload);
  if (!settings) return false;
  state.settings = std::move(settings).value();
  return true;
}

// Copies only the members that the parsed payload has set. With a timeout and a redirect limit in
// place, a payload carrying just a new timeout leaves the limit as it was. Without current
// settings the merge starts from an empty set.
bool updateSettings(RequestSpec& state, const Json& payload) {
  auto partial = model::parseRequestSettings(payload);
  if (!partial) return false;
  model::RequestSettings merged = state.settings.value_or(model::RequestSettings{});
  if (partial->timeoutMs) merged.timeoutMs = partial->timeoutMs;
  if (partial->followRedirects) merged.followRedirects = partial->followRedirects;
  if (partial->maxRedirects) merged.maxRedirects = partial->maxRedirects;
  if (partial->autoEncodeUrl) merged.autoEncodeUrl = partial->autoEncodeUrl;
  if (partial->validateSsl) merged.validateSsl = partial->validateSsl;
  // Extra members are merged key by key: the payload wins on a shared key, and the other current
  // ones stay.
  if (const Json* extra = partial->extra.get(); extra != nullptr) {
    for (const auto& [key, value] : extra->items()) merged.extra.members()[key] = value;
  }
  state.settings = std::move(merged);
  return true;
}

bool clearSettings(RequestSpec& state, const Json&) {
  if (!state.settings) return false;
  state.settings.reset();
  return true;
}

bool resetRequest(RequestSpec& state, const Json&) {
  state = model::newRequestSpec();
  return true;
}

// Any source link inside the payload is discarded, so the loaded request is not tied to a saved
// one. Use `loadRequestFromCollection` to load a request with its link.
bool loadRequest(RequestSpec& state, const Json& payload) {
  auto spec = model::parseRequestSpec(payload);
  if (!spec) return false;
  spec->sourceInfo.reset();
  state = std::move(spec).value();
  return true;
}

// The link is taken from "sourceInfo" beside the request, not from within it. An absent or null
// link loads the request unlinked, but one that does not parse refuses the whole load. The state
// is assigned last, so a refusal keeps the open request.
bool loadRequestFromCollection(RequestSpec& state, const Json& payload) {
  const Json* request = member(payload, "request");
  if (request == nullptr) return false;
  auto spec = model::parseRequestSpec(*request);
  if (!spec) return false;
  spec->sourceInfo.reset();
  if (const Json* source = member(payload, "sourceInfo"); source != nullptr && !source->is_null()) {
    auto info = model::parseSourceInfo(*source);
    if (!info) return false;
    spec->sourceInfo = std::move(info).value();
  }
  state = std::move(spec).value();
  return true;
}

// Lays the payload over the JSON form of the current request and parses the result, so a partial
// payload changes just the members it names. The merged whole must parse; otherwise nothing is
// applied.
bool setRequest(RequestSpec& state, const Json& payload) {
  if (!payload.is_object()) return false;
  Json merged;
  model::to_json(merged, state);
  for (const auto& [key, value] : payload.items()) {
    if (key == "body" && value.is_object()) {
      // Body members the payload leaves out keep their current values.
      for (const auto& [bodyKey, bodyValue] : value.items()) merged["body"][bodyKey] = bodyValue;
    } else if (key == "body" && value.is_null()) {
      // A null body means "keep the current one", unlike null settings or source link, which are
      // removed.
      continue;
    } else if ((key == "settings" || key == "sourceInfo") && value.is_null()) {
      merged.erase(key);
    } else {
      // Other members are replaced outright: a "headers" array takes the place of the current list
      // rather than being added to it.
      merged[key] = value;
    }
  }
  auto spec = model::parseRequestSpec(merged);
  if (!spec) return false;
  state = std::move(spec).value();
  return true;
}

bool setSourceInfo(RequestSpec& state, const Json& payload) {
  auto info = model::parseSourceInfo(payload);
  if (!info) return false;
  state.sourceInfo = std::move(info).value();
  return true;
}

bool clearSourceInfo(RequestSpec& state, const Json&) {
  if (!state.sourceInfo) return false;
  state.sourceInfo.reset();
  return true;
}

// Changes only the name in the link; a request without a link has nothing to rename.
bool updateSourceName(RequestSpec& state, const Json& payload) {
  if (!payload.is_string() || !state.sourceInfo) return false;
  state.sourceInfo->requestName = payload.get<std::string>();
  return true;
}

// A request opened from a collection that is now gone has nothing left to be saved back to.
bool forgetDeletedCollection(RequestSpec& state, const Json& payload) {
  if (!payload.is_string() || !state.sourceInfo) return false;
  // The action concerns any collection, so a link to a different one must stay.
  if (state.sourceInfo->collectionId != payload.get<std::string>()) return false;
  state.sourceInfo.reset();
  return true;
}

// Every change of the request keeps the body mode within what the method and the declared
// Content-Type allow, whichever screen made the change.
TypedSlice<RequestSpec>::Handler keepingBodyLock(TypedSlice<RequestSpec>::Handler handler) {
  return [handler = std::move(handler)](RequestSpec& state, const Json& payload) {
    // A refused edit skips the check, so false still means the state is as it was.
    if (!handler(state, payload)) return false;
    // Example: a POST in raw mode gains a switched-on "application/json" header, and its mode
    // becomes "json". Only `bodyType` is rewritten; the texts and rows stored for the other modes
    // remain.
    if (auto mode = requiredBodyMode(state)) state.bodyType = std::move(*mode);
    return true;
  };
}

std::map<std::string, TypedSlice<RequestSpec>::Handler, std::less<>> handlers() {
  std::map<std::string, TypedSlice<RequestSpec>::Handler, std::less<>> table = {
      {"request/setMethod", setText(methodOf)},
      {"request/setUrl", setText(urlOf)},
      {"request/setUrlAndExtractParams", setUrlAndExtractParams},
      {"request/addHeader", appendRow<KeyValueRow>(headers)},
      {"request/addQueryParam", appendRow<KeyValueRow>(params)},
      {"request/addNumberedQueryParam", addNumberedQueryParam},
      {"request/addPathParam", appendRow<KeyValueRow>(pathParams)},
      {"request/updateHeader", replaceRow<KeyValueRow>(headers, "header")},
      {"request/updateQueryParam", replaceRow<KeyValueRow>(params, "param")},
      {"request/updatePathParam", replaceRow<KeyValueRow>(pathParams, "param")},
      {"request/removeHeader", removeRow<KeyValueRow>(headers)},
      {"request/removeQueryParam", removeRow<KeyValueRow>(params)},
      {"request/removePathParam", removeRow<KeyValueRow>(pathParams)},
      {"request/setPathParams", setPathParams},
      {"request/syncPathParamsFromUrl", syncPathParamsFromUrl},
      {"request/setBodyType", setText(bodyTypeOf)},
      {"request/setJsonBody", setText(jsonBodyOf)},
      {"request/setRawBody", setText(rawBodyOf)},
      {"request/setBinaryPath", setText(binaryPathOf)},
      {"request/addFormData", appendRow<FormDataRow>(formData)},
      {"request/addUrlEncoded", appendRow<KeyValueRow>(urlencoded)},
      {"request/updateFormData", replaceRow<FormDataRow>(formData, "data")},
      {"request/updateUrlEncoded", replaceRow<KeyValueRow>(urlencoded, "param")},
      {"request/removeFormData", removeRow<FormDataRow>(formData)},
      {"request/removeUrlEncoded", removeRow<KeyValueRow>(urlencoded)},
      {"request/setAuth", setAuth},
      {"request/setSettings", setSettings},
      {"request/updateSettings", updateSettings},
      {"request/clearSettings", clearSettings},
      {"request/resetRequest", resetRequest},
      {"request/loadRequest", loadRequest},
      {"request/loadRequestFromCollection", loadRequestFromCollection},
      {"request/setRequest", setRequest},
      {"request/setSourceInfo", setSourceInfo},
      {"request/clearSourceInfo", clearSourceInfo},
      {"request/updateSourceName", updateSourceName},
      {"collection/deleteCollection", forgetDeletedCollection},
  };
  // Wrapping the finished table covers every entry in one place, so a handler added above gets the
  // body check without asking for it.
  for (auto& [type, handler] : table) handler = keepingBodyLock(std::move(handler));
  return table;
}

}  // namespace

// Example: "?a=1&&b&=x&c=" gives a = 1, b with a null value and c with an empty one; the empty
// piece and "=x" are skipped.
std::vector<model::KeyValueRow> parseQueryRows(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::vector<KeyValueRow> rows;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    // The last piece needs its own case: npos + 1 wraps to 0, which would hand back the same text
    // and never end the loop.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    KeyValueRow row;
    const auto equals = piece.find('=');
    // Decoding comes after splitting, so an escaped separator stays part of its text: "a%3Db=1"
    // has the key "a=b".
    row.key = decodeOrKeep(piece.substr(0, equals));
    if (equals == std::string_view::npos) {
      row.value = std::nullopt;
    } else {
      row.value = decodeOrKeep(piece.substr(equals + 1));
    }
    row.enabled = true;
    if (!row.key.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// Example: "/a/{{v}}/{id}?x={y}" is cut to "/a/{{v}}/{id}", then reduced to "/a//{id}", which
// yields only id.
std::vector<std::string> pathPlaceholders(std::string_view url) {
  std::string path(url.substr(0, url.find('?')));
  // Variable references are hidden first so that {{name}} is not read as a placeholder.
  for (auto open = path.find("{{"); open != std::string::npos; open = path.find("{{", open)) {
    const auto close = path.find("}}", open + 2);
    // A reference that is never closed ends the hiding; the text from there on is scanned as it
    // stands.
    if (close == std::string::npos) break;
    // After the erase, `open` marks the text that followed the reference, so the next search
    // resumes in the right place.
    path.erase(open, close + 2 - open);
  }
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] != '{') {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < path.size() && path[end] != '}' && path[end] != '{') ++end;
    // Empty braces name nothing and are passed over.
    if (end < path.size() && path[end] == '}' && end > i + 1) {
      std::string name = path.substr(i + 1, end - i - 1);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      i = end + 1;
    } else {
      // Resumes at the character that stopped the scan, so an inner brace gets its own chance:
      // "{a{b}" yields b. `end` is at least i + 1, so the loop moves forward.
      i = end;
    }
  }
  return names;
}

std::optional<std::string> declaredContentType(const std::vector<model::KeyValueRow>& headers) {
  using platform::toLowerAscii;
  using platform::trim;
  for (const KeyValueRow& row : headers) {
    // Switched on as the assembly reads it: a row counts when it would be sent.
    if (!row.enabled.value_or(false) || toLowerAscii(trim(row.key)) != "content-type") continue;
    // A switched-on row without a value still counts as declared, with an empty type, and no later
    // row is looked at. "Application/JSON; charset=utf-8" becomes "application/json".
    const std::string value = toLowerAscii(row.value.value_or(""));
    return std::string(trim(std::string_view(value).substr(0, value.find(';'))));
  }
  return std::nullopt;
}

// Types are compared whole, so whatever is not one of the four named here, such as "text/xml" or
// an empty type, locks the mode to "raw".
std::optional<std::string> lockedBodyMode(const std::vector<model::KeyValueRow>& headers) {
  const auto type = declaredContentType(headers);
  if (!type) return std::nullopt;
  if (*type == "application/json") return "json";
  if (*type == "application/x-www-form-urlencoded") return "x-www-form-urlencoded";
  if (*type == "multipart/form-data") return "form-data";
  if (*type == "application/octet-stream") return "binary";
  return "raw";
}

// Letter case does not matter, and a method other than these two, custom names included, counts as
// taking a body.
bool methodTakesBody(std::string_view method) {
  const std::string lower = platform::toLowerAscii(method);
  return lower != "get" && lower != "head";
}

// Nothing means the current mode may stay. "none" is accepted first, under any header. The method
// outranks the header, so GET with a JSON Content-Type still requires "none". Going back to POST
// then leaves "none" in place, because the earlier mode is not remembered.
std::optional<std::string> requiredBodyMode(const model::RequestSpec& request) {
  if (request.bodyType == "none") return std::nullopt;
  if (!methodTakesBody(request.method)) return "none";
  const auto locked = lockedBodyMode(request.headers);
  if (locked && request.bodyType != *locked) return locked;
  return std::nullopt;
}

RequestSlice::RequestSlice() : TypedSlice(model::newRequestSpec(), handlers()) {}

// The stored record is parsed in full before the state is touched. The body mode is taken as
// stored, since the check in `keepingBodyLock` runs only for actions.
bool RequestSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  auto spec = model::parseRequestSpec(stored);
  if (!spec) return false;
  mutableState() = std::move(spec).value();
  return true;
}

}  // namespace vorlent::store

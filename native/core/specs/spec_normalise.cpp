/*
 * Reduces a resolved API document to the parts the index stores. The document's info, servers,
 * security schemes and default security are read first, because operations inherit from them. Then
 * the path items are listed, one id is drawn per operation, and the items are normalised, by two
 * threads when there are many operations. Descriptions, examples and other kept values are moved
 * out of the path items, while schemas and anything found in a shared component are copied. An
 * exception while building one operation becomes an issue and the rest carry on.
 */
#include "specs/spec_normalise.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

#include "common/run_beside.h"
#include "model/id.h"
#include "platform/text.h"
#include "specs/spec_refs.h"

namespace vorlent::specs {
namespace {

// Fewer operations than this are not worth a second thread's start.
constexpr std::size_t kOperationsWorthHalves = 256;

// Sets both which keys of a path item count as operations and the order they come out in. Counting
// and normalising walk this same list, which keeps the ids in step with the operations.
constexpr const char* kMethodOrder[] = {"get",   "post", "put",     "delete",
                                        "patch", "head", "options", "trace"};

// Appends a member the object does not have yet. The objects built here take their keys in a
// fixed order without repeats, so this skips the search (and the growth) an insertion by key
// costs.
void put(Json& object, std::string_view key, Json value) {
  // A key put twice would be stored twice, not replaced, so callers must know that it is new. The
  // value must already be an object, or get_ptr gives null.
  object.get_ptr<Json::object_t*>()->emplace_back(std::string(key), std::move(value));
}

// A text member's value taken out of a node nothing reads again.
std::string takeText(Json& value) {
  // The caller must have checked that the value is a string, as get_ptr gives null for another
  // type.
  return std::move(*value.get_ptr<std::string*>());
}

// `members` is the most the caller expects to add. It only reserves room, so going past it costs a
// reallocation and nothing else.
Json objectOf(std::size_t members) {
  Json out = Json::object();
  out.get_ptr<Json::object_t*>()->reserve(members);
  return out;
}

// The methods are const and the object holds no working state, so two threads may share one.
// Several of them empty the node they are handed, though, so the same path item must not go to
// both threads.
class Normaliser {
 public:
  Normaliser(const Json& root, const LargeSpecInfo& large) : root_(root), large_(large) {}

  std::string description(std::string text) const {
    // The limit is in bytes and inclusive: a text of exactly maxDescriptionLength stays whole.
    // Without large mode nothing is cut.
    if (!large_.enabled || text.size() <= large_.thresholds.maxDescriptionLength) return text;
    return cutDescription(text, large_.thresholds.maxDescriptionLength);
  }

  void copyDescription(const Json& from, Json& to) const {
    if (const auto* text = textMember(from, "description")) to["description"] = description(*text);
  }

  // Rebuilds a schema by recursion, keeping only the keys handled below. It copies and never
  // takes, because the node may belong to a component that other references share. `depth` is 0
  // for the outermost schema and grows by one through items, properties and additionalProperties.
  Json schema(const Json& node, std::size_t depth) const {
    Json out = Json::object();
    if (!node.is_object()) return out;
    // The marker ends the branch with an empty schema; whatever else the node holds is dropped.
    if (member(node, "$circularRef") != nullptr) return out;
    if (const auto* unresolved = member(node, "$unresolved")) {
      out["$ref"] = *unresolved;
      return out;
    }
    const auto* ref = textMember(node, "$ref");
    // A part the reference expansion cut keeps what it says of itself, as one cut here does.
    if ((ref != nullptr && *ref == kCutRef) ||
        (ref == nullptr && large_.enabled && depth >= large_.thresholds.maxSchemaDepth)) {
      // With maxSchemaDepth 3, schemas at depths 0 to 2 are kept in full and one at depth 3
      // shrinks to its type, its format and the cut marker. A node that still has a `$ref` is not
      // cut by depth, as it is written as that reference alone.
      if (const auto* type = member(node, "type")) out["type"] = *type;
      if (const auto* format = member(node, "format")) out["format"] = *format;
      out["$ref"] = kCutRef;
      return out;
    }
    if (ref != nullptr) {
      out["$ref"] = *ref;
      return out;
    }
    for (const char* key : {"type", "format", "enum", "default", "minimum", "maximum", "minLength",
                            "maxLength", "pattern", "required"}) {
      // `out` is still empty when the loop starts, since the branches that wrote to it have
      // returned, so appending cannot repeat a key.
      if (const auto* value = member(node, key)) put(out, key, *value);
    }
    if (const auto* additional = member(node, "additionalProperties")) {
      if (additional->is_boolean()) {
        out["additionalProperties"] = *additional;
      } else if (additional->is_object()) {
        out["additionalProperties"] = schema(*additional, depth + 1);
      }
    }
    // An `items` that is not an object, such as a list of schemas, becomes an empty schema.
    if (const auto* items = member(node, "items")) out["items"] = schema(*items, depth + 1);
    if (const auto* properties = member(node, "properties");
        properties && properties->is_object()) {
      Json kept = Json::object();
      std::size_t count = 0;
      bool cut = false;
      for (const auto& [name, property] : properties->items()) {
        // Tested before adding: with a limit of 2 and properties a, b and c, a and b are kept and
        // c sets `cut`. Exactly 2 properties leave it unset.
        if (large_.enabled && count >= large_.thresholds.maxSchemaProperties) {
          cut = true;
          break;
        }
        kept[name] = schema(property, depth + 1);
        ++count;
      }
      out["properties"] = std::move(kept);
      // Overwrites an additionalProperties written above, even false, so the shortened schema does
      // not forbid the names left out.
      if (cut) out["additionalProperties"] = true;
    }
    return out;
  }

  // A node read with the keys of the component its `$ref` names underneath its own. What the
  // normalised form keeps is taken out of the node, which nothing reads again (each place a
  // reference was expanded holds its own copy), and copied from the component, which other
  // references share.
  struct Merged {
    // Both members point at values owned elsewhere and must not outlive them. `component` stays
    // null when the node stands alone.
    Json& node;
    const Json* component = nullptr;

    // The value of a member get() found; a taken member is not read again.
    Json take(std::string_view key) const {
      // Moving leaves a null under the key, so get() would still find the member afterwards, but
      // with its value gone. The component is const, so its value is copied instead.
      if (auto* own = member(node, key)) return std::move(*own);
      return *member(*component, key);
    }
    std::string takeText(std::string_view key) const {
      // Call only after text() has returned non-null for the same key; neither branch checks the
      // type again.
      if (auto* own = member(node, key)) return specs::takeText(*own);
      return *member(*component, key)->get_ptr<const std::string*>();
    }

    const Json* get(std::string_view key) const {
      // An own member hides the component's even when its type is wrong: with a `description` of 5
      // in the node, text() returns null although the component may hold a proper text.
      if (const auto* own = member(node, key)) return own;
      return component != nullptr ? member(*component, key) : nullptr;
    }
    const std::string* text(std::string_view key) const {
      const auto* value = get(key);
      return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>()
                                                    : nullptr;
    }
  };

  // A `$ref` to `#/components/<section>/<name>` merged under the component's own keys.
  Merged mergeComponent(Json& node, std::string_view section) const {
    // A `$unresolved` text serves as the reference when there is no `$ref`. For section
    // "responses", "#/components/responses/NotFound" yields the name NotFound. A reference that
    // does not fit this form, or whose target is missing or not an object, leaves the node on its
    // own. The target's own `$ref`, if it has one, is not followed.
    const auto* ref = textMember(node, "$ref");
    if (ref == nullptr) {
      if (const auto* unresolved = textMember(node, "$unresolved")) ref = unresolved;
    }
    if (ref == nullptr) return {node};
    std::string prefix = "#/components/" + std::string(section) + "/";
    if (!ref->starts_with(prefix)) return {node};
    std::string name = ref->substr(prefix.size());
    // A slash means the reference points deeper than a component. The test comes before
    // unescaping, so "a~1b" passes and finds the component named "a/b".
    if (name.empty() || name.find('/') != std::string::npos) return {node};
    const auto* components = member(root_, "components");
    const auto* group = components ? member(*components, section) : nullptr;
    const auto* target = group ? member(*group, unescapePointerSegment(name)) : nullptr;
    if (target == nullptr || !target->is_object()) return {node};
    return {node, target};
  }

  // Takes its own copy of the node so that values can be moved out freely; callers move theirs in
  // and pay for no copy.
  static Json examples(Json node) {
    Json out = Json::object();
    if (!node.is_object()) return out;
    for (auto& [name, example] : *node.get_ptr<Json::object_t*>()) {
      Json entry = objectOf(4);
      for (const char* key : {"summary", "description", "value", "externalValue"}) {
        if (auto* value = member(example, key)) put(entry, key, std::move(*value));
      }
      put(out, name, std::move(entry));
    }
    return out;
  }

  // nullopt for a parameter without `name` or `in`.
  std::optional<Json> parameter(Json& raw) const {
    auto node = mergeComponent(raw, "parameters");
    const auto* name = node.get("name");
    const auto* in = node.get("in");
    if (name == nullptr || in == nullptr || !name->is_string() || !in->is_string()) {
      return std::nullopt;
    }
    // Must be read before take("in") below, which moves the text out from under this pointer.
    const bool inPath = *in->get_ptr<const std::string*>() == "path";
    Json out = objectOf(9);
    put(out, "name", node.take("name"));
    put(out, "in", node.take("in"));
    const auto* required = node.get("required");
    // A path parameter comes out as required even if the document says false or nothing. Elsewhere
    // only a literal true counts.
    put(out, "required",
        (required != nullptr && required->is_boolean() && required->get<bool>()) || inPath);
    if (const auto* deprecated = node.get("deprecated"); deprecated && deprecated->is_boolean()) {
      put(out, "deprecated", *deprecated);
    }
    if (node.text("description") != nullptr) {
      put(out, "description", description(node.takeText("description")));
    }
    if (const auto* allow = node.get("allowEmptyValue"); allow && allow->is_boolean()) {
      put(out, "allowEmptyValue", *allow);
    }
    // The schema is passed by reference and copied, as it may lie in the shared component.
    if (const auto* s = node.get("schema")) put(out, "schema", schema(*s, 0));
    if (node.get("example") != nullptr) put(out, "example", node.take("example"));
    if (const auto* list = node.get("examples"); list && list->is_object()) {
      put(out, "examples", examples(node.take("examples")));
    }
    return out;
  }

  Json parameters(Json* list) const {
    Json out = Json::array();
    if (list == nullptr || !list->is_array()) return out;
    for (auto& raw : *list) {
      // An entry without a usable name or place is dropped silently; no issue is recorded for it.
      if (auto p = parameter(raw)) out.push_back(std::move(*p));
    }
    return out;
  }

  Json content(Json node) const {
    Json out = Json::object();
    if (!node.is_object()) return out;
    for (auto& [type, media] : *node.get_ptr<Json::object_t*>()) {
      Json entry = objectOf(3);
      // The const view gives a pointer to read from, since schema() copies. The examples after it
      // are moved out of the media entry.
      if (const auto* s = member(std::as_const(media), "schema")) {
        put(entry, "schema", schema(*s, 0));
      }
      if (auto* example = member(media, "example")) put(entry, "example", std::move(*example));
      if (auto* list = member(media, "examples"); list && list->is_object()) {
        put(entry, "examples", examples(std::move(*list)));
      }
      put(out, type, std::move(entry));
    }
    return out;
  }

  Json requestBody(Json& raw) const {
    auto node = mergeComponent(raw, "requestBodies");
    Json out = objectOf(3);
    const auto* required = node.get("required");
    // Written in each case, so readers find false where the document gives nothing or something
    // other than a boolean.
    put(out, "required", required != nullptr && required->is_boolean() && required->get<bool>());
    if (node.text("description") != nullptr) {
      put(out, "description", description(node.takeText("description")));
    }
    if (node.get("content") != nullptr) put(out, "content", content(node.take("content")));
    return out;
  }

  Json responses(Json* node) const {
    Json out = Json::object();
    if (node == nullptr || !node->is_object()) return out;
    for (auto& [status, raw] : *node->get_ptr<Json::object_t*>()) {
      auto response = mergeComponent(raw, "responses");
      Json entry = objectOf(3);
      const bool described = response.text("description") != nullptr;
      // The description is present in each entry, empty if the document has no text for it.
      put(entry, "description",
          described ? description(response.takeText("description")) : std::string());
      if (const auto* headers = response.get("headers")) {
        // Headers of the wrong type become an empty object, while missing headers leave the member
        // out.
        put(entry, "headers", headers->is_object() ? response.take("headers") : Json::object());
      }
      // In large mode a response keeps only its description and headers; the bodies with their
      // schemas are left out.
      if (!large_.enabled) {
        if (response.get("content") != nullptr) {
          put(entry, "content", content(response.take("content")));
        }
      }
      put(out, status, std::move(entry));
    }
    return out;
  }

  Json server(const Json& node) const {
    Json out = Json::object();
    const auto* url = textMember(node, "url");
    // The url member is written even when the document has none, as an empty text.
    out["url"] = url ? *url : std::string();
    if (const auto* text = textMember(node, "description")) out["description"] = *text;
    if (const auto* variables = member(node, "variables"); variables && variables->is_object()) {
      Json vars = Json::object();
      for (const auto& [name, variable] : variables->items()) {
        Json entry = Json::object();
        for (const char* key : {"default", "enum", "description"}) {
          if (const auto* value = member(variable, key)) entry[key] = *value;
        }
        vars[name] = std::move(entry);
      }
      out["variables"] = std::move(vars);
    }
    return out;
  }

  Json servers(const Json* list) const {
    Json out = Json::array();
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& entry : *list) out.push_back(server(entry));
    return out;
  }

  Json securityScheme(const Json& node) const {
    Json out = Json::object();
    for (const char* key : {"type", "description", "scheme", "bearerFormat", "name", "in"}) {
      if (const auto* value = member(node, key)) out[key] = *value;
    }
    if (const auto* flows = member(node, "flows"); flows && flows->is_object()) {
      Json kept = Json::object();
      for (const char* flowName :
           {"implicit", "password", "clientCredentials", "authorizationCode"}) {
        const auto* flow = member(*flows, flowName);
        if (flow == nullptr || !flow->is_object()) continue;
        Json entry = Json::object();
        for (const char* key : {"authorizationUrl", "tokenUrl", "refreshUrl"}) {
          if (const auto* value = member(*flow, key)) entry[key] = *value;
        }
        const auto* scopes = member(*flow, "scopes");
        // Each kept flow gets a scopes object, empty when the document's is missing or not an
        // object.
        entry["scopes"] = scopes && scopes->is_object() ? *scopes : Json::object();
        kept[flowName] = std::move(entry);
      }
      out["flows"] = std::move(kept);
    }
    if (const auto* value = member(node, "openIdConnectUrl")) out["openIdConnectUrl"] = *value;
    return out;
  }

  Json info() const {
    Json out = Json::object();
    const auto* node = member(root_, "info");
    // Named so that `source` can refer to it for the rest of the method. With no usable info node
    // the lookups below find nothing and the defaults apply.
    const Json empty = Json::object();
    const Json& source = node && node->is_object() ? *node : empty;
    const auto* title = textMember(source, "title");
    out["title"] = title ? *title : std::string("Untitled API");
    const auto* version = member(source, "version");
    // A version written as a number is accepted too: an unquoted 1.10 is the number 1.1 and gives
    // "1.1". Null counts as missing.
    out["version"] = version && !version->is_null() ? valueText(*version) : std::string("1.0.0");
    copyDescription(source, out);
    for (const char* key : {"termsOfService", "contact", "license"}) {
      if (const auto* value = member(source, key)) out[key] = *value;
    }
    return out;
  }

 private:
  // Held by reference: the document and the limits must outlive this object, and the components
  // must not be altered while it works.
  const Json& root_;
  const LargeSpecInfo& large_;
};

std::string searchTextOf(const Json& operation) {
  // One walk serves both passes, so the measured parts and the appended parts cannot differ. The
  // operation must already have its `tags`, as the const lookup does not add a missing key.
  auto visit = [&operation](auto&& use) {
    for (const char* key : {"method", "path", "summary", "description", "operationId"}) {
      if (const auto* value = textMember(operation, key)) use(*value);
    }
    for (const auto& tag : operation["tags"]) {
      if (tag.is_string()) use(*tag.get_ptr<const std::string*>());
    }
  };
  // The first pass only measures, so the text is allocated once.
  std::size_t length = 0;
  // Counts one separator per part, a little more than needed: "GET" and "/pets" measure 10, while
  // "get /pets" takes 9.
  visit([&length](const std::string& part) { length += part.size() + 1; });
  std::string text;
  text.reserve(length);
  visit([&text](const std::string& part) {
    // Skipping empty parts avoids two spaces in a row.
    if (part.empty()) return;
    if (!text.empty()) text += ' ';
    text += part;
  });
  for (char& c : text) c = platform::toLowerAscii(c);
  return text;
}

// A document's path items, each with its path.
struct PathItem {
  // Both point into the resolved document, so its paths object must not gain or lose entries while
  // these are in use.
  const std::string* path;
  Json* item;
};

// The operations of some path items and the faults met normalising them. Ids are taken in order
// from `ids`, one per operation, starting at `nextId`.
struct OperationsPart {
  std::vector<Json> operations;
  Issues issues;
};

OperationsPart normaliseItems(const Normaliser& n, std::span<const PathItem> items,
                              std::vector<std::string>& ids, std::size_t nextId,
                              const Json& servers, const Json& globalSecurity) {
  OperationsPart part;
  for (const auto& [pathText, itemNode] : items) {
    const std::string& path = *pathText;
    Json& item = *itemNode;
    // Normalised once per path item, since this empties the source list; each operation then
    // starts from a copy.
    Json pathParameters = n.parameters(member(item, "parameters"));
    const auto* itemServers = member(std::as_const(item), "servers");
    // Servers are chosen from the operation, then the path item, then the document. An empty array
    // counts as a choice and hides the outer list.
    Json pathServers = itemServers && itemServers->is_array() ? n.servers(itemServers) : servers;
    for (const char* method : kMethodOrder) {
      auto* raw = member(item, method);
      if (raw == nullptr || !raw->is_object()) continue;
      std::string upper = platform::toUpperAscii(method);
      std::string label = upper + " " + path;
      // GET on /pets/{id} gives "/paths/~1pets~1{id}/get", the slashes inside the path being
      // escaped.
      std::string pointer = "/paths/" + escapePointerSegment(path) + "/" + method;
      try {
        Json op = objectOf(17);
        // The index advances before anything later can throw, so a failed operation uses up its id
        // and those after it keep theirs.
        put(op, "id", std::move(ids.at(nextId++)));
        put(op, "method", upper);
        put(op, "path", path);
        for (const char* key : {"operationId", "summary"}) {
          if (auto* text = member(*raw, key); text && text->is_string()) {
            put(op, key, std::move(*text));
          }
        }
        if (auto* text = member(*raw, "description"); text && text->is_string()) {
          put(op, "description", n.description(takeText(*text)));
        }
        Json tags = Json::array();
        if (auto* list = member(*raw, "tags"); list && list->is_array()) {
          for (auto& tag : *list) {
            if (tag.is_string()) tags.push_back(std::move(tag));
          }
        }
        put(op, "tags", std::move(tags));
        const auto* deprecated = member(std::as_const(*raw), "deprecated");
        put(op, "deprecated", deprecated && deprecated->is_boolean() && deprecated->get<bool>());
        if (auto* docs = member(*raw, "externalDocs")) put(op, "externalDocs", std::move(*docs));
        Json merged = pathParameters;
        // An operation's parameter replaces the path item's one with the same name and place,
        // keeping its position; others are appended. So `id` in the path and `id` in the query
        // both stay. Among repeats within the operation's own list the last wins.
        for (auto& parameter : n.parameters(member(*raw, "parameters"))) {
          bool replaced = false;
          // Every normalised parameter has a text `name` and `in`.
          for (auto& existing : merged) {
            if (*textMember(existing, "in") == *textMember(parameter, "in") &&
                *textMember(existing, "name") == *textMember(parameter, "name")) {
              existing = std::move(parameter);
              replaced = true;
              break;
            }
          }
          if (!replaced) merged.push_back(std::move(parameter));
        }
        put(op, "parameters", std::move(merged));
        if (auto* body = member(*raw, "requestBody"); body && body->is_object()) {
          put(op, "requestBody", n.requestBody(*body));
        }
        put(op, "responses", n.responses(member(*raw, "responses")));
        auto* security = member(*raw, "security");
        // An empty array is the operation's own choice and overrides the document's default
        // security.
        put(op, "security",
            security && security->is_array() ? std::move(*security) : globalSecurity);
        const auto* opServers = member(std::as_const(*raw), "servers");
        Json opServerList = opServers && opServers->is_array() ? n.servers(opServers) : pathServers;
        if (!opServerList.empty()) put(op, "servers", std::move(opServerList));
        put(op, "issues", Json::array());
        // Has to follow the method, path, texts and tags, because it reads them back from `op`.
        put(op, "searchText", searchTextOf(op));
        put(op, "sourcePath", pointer);
        part.operations.push_back(std::move(op));
      } catch (const std::exception&) {
        auto issue = makeIssue(IssueLevel::Error, "INVALID_PATH_FORMAT",
                               "Failed to normalize " + label, pointer);
        issue.affectedOperations.push_back(label);
        part.issues.push_back(std::move(issue));
      }
    }
  }
  return part;
}

// The methods of a path item the normaliser reads, each an object.
std::size_t operationCount(const Json& item) {
  std::size_t count = 0;
  for (const char* method : kMethodOrder) {
    const auto* raw = member(item, method);
    if (raw != nullptr && raw->is_object()) ++count;
  }
  return count;
}

}  // namespace

NormaliseResult normaliseSpec(Json resolved, const LargeSpecInfo& largeSpec,
                              const IdSource& newId) {
  NormaliseResult result;
  Normaliser n(resolved, largeSpec);
  auto& spec = result.spec;
  if (const auto* openapi = member(resolved, "openapi")) spec.openapi = valueText(*openapi);
  spec.info = n.info();
  spec.servers = n.servers(member(resolved, "servers"));
  if (const auto* components = member(resolved, "components")) {
    if (const auto* schemes = member(*components, "securitySchemes");
        schemes && schemes->is_object()) {
      for (const auto& [name, scheme] : schemes->items()) {
        spec.securitySchemes[name] = n.securityScheme(scheme);
      }
    }
  }
  if (const auto* security = member(resolved, "security"); security && security->is_array()) {
    // Set before the operations are built, as each one without its own security list copies this.
    spec.globalSecurity = *security;
  }
  auto* paths = member(resolved, "paths");
  // Without usable paths the result still carries the document-level parts, with no operations and
  // no issue.
  if (paths == nullptr || !paths->is_object()) return result;
  // What an operation keeps is taken out of the resolved document, which is read once.
  std::vector<PathItem> items;
  std::vector<std::size_t> firstIds;  // the index in `ids` of each item's first operation
  std::size_t operations = 0;
  for (auto& [path, item] : *paths->get_ptr<Json::object_t*>()) {
    if (!item.is_object()) continue;
    items.push_back({&path, &item});
    // Items with 2, 0 and 3 operations give 0, 2 and 2, and a total of 5.
    firstIds.push_back(operations);
    operations += operationCount(item);
  }
  std::vector<std::string> ids;
  ids.reserve(operations);
  // Drawn here, before a second thread may start, so the id source is called from one thread and
  // in document order.
  for (std::size_t i = 0; i < operations; ++i) ids.push_back(newId ? newId() : model::newId());

  // Many operations are normalised by two threads, the path items split where half of the
  // operations lie; each takes its own items' values, and the results join in document order.
  std::size_t split = items.size();
  if (operations >= kOperationsWorthHalves) {
    // The running counts never fall, as the binary search needs. With 256 operations in 128 items
    // of two each, half is 128, and the item starting there is number 64, so each side gets 64
    // items. An item is never divided.
    split = static_cast<std::size_t>(
        std::lower_bound(firstIds.begin(), firstIds.end(), operations / 2) - firstIds.begin());
  }
  const std::span<const PathItem> all(items);
  auto second = runBeside(split < items.size(), [&] {
    // The second part starts at its first item's id index, so the threads take from separate
    // stretches of `ids` and separate items and need no lock. The servers and security they share
    // are only read.
    return normaliseItems(n, all.subspan(split), ids, split < items.size() ? firstIds[split] : 0,
                          spec.servers, spec.globalSecurity);
  });
  auto first = normaliseItems(n, all.first(split), ids, 0, spec.servers, spec.globalSecurity);
  // The result is fetched only if the second part was asked for; otherwise the first call has
  // covered all the items.
  auto rest = split < items.size() ? second.get() : OperationsPart{};
  spec.operations = std::move(first.operations);
  result.issues = std::move(first.issues);
  // Appending the later items' operations after the first part keeps document order, whichever
  // thread finishes first.
  for (auto& op : rest.operations) spec.operations.push_back(std::move(op));
  for (auto& issue : rest.issues) result.issues.push_back(std::move(issue));
  return result;
}

}  // namespace vorlent::specs

#include "specs/spec_normalise.h"

#include <stdexcept>

#include "model/id.h"
#include "platform/text.h"
#include "specs/spec_refs.h"

namespace vorlent::specs {
namespace {

constexpr const char* kMethodOrder[] = {"get",   "post", "put",     "delete",
                                        "patch", "head", "options", "trace"};

// Appends a member the object does not have yet. The objects built here take their keys in a
// fixed order without repeats, so this skips the search (and the growth) an insertion by key
// costs.
void put(Json& object, std::string_view key, Json value) {
  object.get_ptr<Json::object_t*>()->emplace_back(std::string(key), std::move(value));
}

Json objectOf(std::size_t members) {
  Json out = Json::object();
  out.get_ptr<Json::object_t*>()->reserve(members);
  return out;
}

class Normaliser {
 public:
  Normaliser(const Json& root, const LargeSpecInfo& large) : root_(root), large_(large) {}

  std::string description(const std::string& text) const {
    return large_.enabled ? cutDescription(text, large_.thresholds.maxDescriptionLength) : text;
  }

  void copyDescription(const Json& from, Json& to) const {
    if (const auto* text = textMember(from, "description")) to["description"] = description(*text);
  }

  Json schema(const Json& node, std::size_t depth) const {
    Json out = Json::object();
    if (!node.is_object()) return out;
    if (member(node, "$circularRef") != nullptr) return out;
    if (const auto* unresolved = member(node, "$unresolved")) {
      out["$ref"] = *unresolved;
      return out;
    }
    const auto* ref = textMember(node, "$ref");
    // A part the reference expansion cut keeps what it says of itself, as one cut here does.
    if ((ref != nullptr && *ref == kCutRef) ||
        (ref == nullptr && large_.enabled && depth >= large_.thresholds.maxSchemaDepth)) {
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
      if (const auto* value = member(node, key)) put(out, key, *value);
    }
    if (const auto* additional = member(node, "additionalProperties")) {
      if (additional->is_boolean()) {
        out["additionalProperties"] = *additional;
      } else if (additional->is_object()) {
        out["additionalProperties"] = schema(*additional, depth + 1);
      }
    }
    if (const auto* items = member(node, "items")) out["items"] = schema(*items, depth + 1);
    if (const auto* properties = member(node, "properties");
        properties && properties->is_object()) {
      Json kept = Json::object();
      std::size_t count = 0;
      bool cut = false;
      for (const auto& [name, property] : properties->items()) {
        if (large_.enabled && count >= large_.thresholds.maxSchemaProperties) {
          cut = true;
          break;
        }
        kept[name] = schema(property, depth + 1);
        ++count;
      }
      out["properties"] = std::move(kept);
      if (cut) out["additionalProperties"] = true;
    }
    return out;
  }

  // A node read with the keys of the component its `$ref` names underneath its own, without
  // copying either.
  struct Merged {
    const Json& node;
    const Json* component = nullptr;

    const Json* get(std::string_view key) const {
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
  Merged mergeComponent(const Json& node, std::string_view section) const {
    const auto* ref = textMember(node, "$ref");
    if (ref == nullptr) {
      if (const auto* unresolved = textMember(node, "$unresolved")) ref = unresolved;
    }
    if (ref == nullptr) return {node};
    std::string prefix = "#/components/" + std::string(section) + "/";
    if (!ref->starts_with(prefix)) return {node};
    std::string name = ref->substr(prefix.size());
    if (name.empty() || name.find('/') != std::string::npos) return {node};
    const auto* components = member(root_, "components");
    const auto* group = components ? member(*components, section) : nullptr;
    const auto* target = group ? member(*group, unescapePointerSegment(name)) : nullptr;
    if (target == nullptr || !target->is_object()) return {node};
    return {node, target};
  }

  Json examples(const Json& node) const {
    Json out = Json::object();
    if (!node.is_object()) return out;
    for (const auto& [name, example] : node.items()) {
      Json entry = objectOf(4);
      for (const char* key : {"summary", "description", "value", "externalValue"}) {
        if (const auto* value = member(example, key)) put(entry, key, *value);
      }
      put(out, name, std::move(entry));
    }
    return out;
  }

  // nullopt for a parameter without `name` or `in`.
  std::optional<Json> parameter(const Json& raw) const {
    auto node = mergeComponent(raw, "parameters");
    const auto* name = node.get("name");
    const auto* in = node.get("in");
    if (name == nullptr || in == nullptr || !name->is_string() || !in->is_string()) {
      return std::nullopt;
    }
    Json out = objectOf(9);
    put(out, "name", *name);
    put(out, "in", *in);
    const auto* required = node.get("required");
    put(out, "required",
        (required != nullptr && required->is_boolean() && required->get<bool>()) ||
            *in->get_ptr<const std::string*>() == "path");
    if (const auto* deprecated = node.get("deprecated"); deprecated && deprecated->is_boolean()) {
      put(out, "deprecated", *deprecated);
    }
    if (const auto* text = node.text("description")) put(out, "description", description(*text));
    if (const auto* allow = node.get("allowEmptyValue"); allow && allow->is_boolean()) {
      put(out, "allowEmptyValue", *allow);
    }
    if (const auto* s = node.get("schema")) put(out, "schema", schema(*s, 0));
    if (const auto* example = node.get("example")) put(out, "example", *example);
    if (const auto* list = node.get("examples"); list && list->is_object()) {
      put(out, "examples", examples(*list));
    }
    return out;
  }

  Json parameters(const Json* list) const {
    Json out = Json::array();
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& raw : *list) {
      if (auto p = parameter(raw)) out.push_back(std::move(*p));
    }
    return out;
  }

  Json content(const Json& node) const {
    Json out = Json::object();
    if (!node.is_object()) return out;
    for (const auto& [type, media] : node.items()) {
      Json entry = objectOf(3);
      if (const auto* s = member(media, "schema")) put(entry, "schema", schema(*s, 0));
      if (const auto* example = member(media, "example")) put(entry, "example", *example);
      if (const auto* list = member(media, "examples"); list && list->is_object()) {
        put(entry, "examples", examples(*list));
      }
      put(out, type, std::move(entry));
    }
    return out;
  }

  Json requestBody(const Json& raw) const {
    auto node = mergeComponent(raw, "requestBodies");
    Json out = objectOf(3);
    const auto* required = node.get("required");
    put(out, "required", required != nullptr && required->is_boolean() && required->get<bool>());
    if (const auto* text = node.text("description")) put(out, "description", description(*text));
    if (const auto* c = node.get("content")) put(out, "content", content(*c));
    return out;
  }

  Json responses(const Json* node) const {
    Json out = Json::object();
    if (node == nullptr || !node->is_object()) return out;
    for (const auto& [status, raw] : node->items()) {
      auto response = mergeComponent(raw, "responses");
      Json entry = objectOf(3);
      const auto* text = response.text("description");
      put(entry, "description", text ? description(*text) : std::string());
      if (const auto* headers = response.get("headers")) {
        put(entry, "headers", headers->is_object() ? *headers : Json::object());
      }
      if (!large_.enabled) {
        if (const auto* c = response.get("content")) put(entry, "content", content(*c));
      }
      put(out, status, std::move(entry));
    }
    return out;
  }

  Json server(const Json& node) const {
    Json out = Json::object();
    const auto* url = textMember(node, "url");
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
    const Json empty = Json::object();
    const Json& source = node && node->is_object() ? *node : empty;
    const auto* title = textMember(source, "title");
    out["title"] = title ? *title : std::string("Untitled API");
    const auto* version = member(source, "version");
    out["version"] = version && !version->is_null() ? valueText(*version) : std::string("1.0.0");
    copyDescription(source, out);
    for (const char* key : {"termsOfService", "contact", "license"}) {
      if (const auto* value = member(source, key)) out[key] = *value;
    }
    return out;
  }

 private:
  const Json& root_;
  const LargeSpecInfo& large_;
};

std::string searchTextOf(const Json& operation) {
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
  visit([&length](const std::string& part) { length += part.size() + 1; });
  std::string text;
  text.reserve(length);
  visit([&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ' ';
    text += part;
  });
  return platform::toLowerAscii(text);
}

}  // namespace

NormaliseResult normaliseSpec(const Json& resolved, const LargeSpecInfo& largeSpec,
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
    spec.globalSecurity = *security;
  }
  const auto* paths = member(resolved, "paths");
  if (paths == nullptr || !paths->is_object()) return result;
  for (const auto& [path, item] : paths->items()) {
    if (!item.is_object()) continue;
    Json pathParameters = n.parameters(member(item, "parameters"));
    const auto* itemServers = member(item, "servers");
    Json pathServers =
        itemServers && itemServers->is_array() ? n.servers(itemServers) : spec.servers;
    for (const char* method : kMethodOrder) {
      const auto* raw = member(item, method);
      if (raw == nullptr || !raw->is_object()) continue;
      std::string upper = platform::toUpperAscii(method);
      std::string label = upper + " " + path;
      std::string pointer = "/paths/" + escapePointerSegment(path) + "/" + method;
      try {
        Json op = objectOf(17);
        put(op, "id", newId ? newId() : model::newId());
        put(op, "method", upper);
        put(op, "path", path);
        for (const char* key : {"operationId", "summary"}) {
          if (const auto* text = textMember(*raw, key)) put(op, key, *text);
        }
        if (const auto* text = textMember(*raw, "description")) {
          put(op, "description", n.description(*text));
        }
        Json tags = Json::array();
        if (const auto* list = member(*raw, "tags"); list && list->is_array()) {
          for (const auto& tag : *list) {
            if (tag.is_string()) tags.push_back(tag);
          }
        }
        put(op, "tags", std::move(tags));
        const auto* deprecated = member(*raw, "deprecated");
        put(op, "deprecated", deprecated && deprecated->is_boolean() && deprecated->get<bool>());
        if (const auto* docs = member(*raw, "externalDocs")) put(op, "externalDocs", *docs);
        Json merged = pathParameters;
        for (auto& parameter : n.parameters(member(*raw, "parameters"))) {
          bool replaced = false;
          // Every normalised parameter has a text `name` and `in`.
          for (auto& existing : merged) {
            if (*textMember(existing, "in") == *textMember(parameter, "in") &&
                *textMember(existing, "name") == *textMember(parameter, "name")) {
              existing = parameter;
              replaced = true;
              break;
            }
          }
          if (!replaced) merged.push_back(std::move(parameter));
        }
        put(op, "parameters", std::move(merged));
        if (const auto* body = member(*raw, "requestBody"); body && body->is_object()) {
          put(op, "requestBody", n.requestBody(*body));
        }
        put(op, "responses", n.responses(member(*raw, "responses")));
        const auto* security = member(*raw, "security");
        put(op, "security", security && security->is_array() ? *security : spec.globalSecurity);
        const auto* opServers = member(*raw, "servers");
        Json servers = opServers && opServers->is_array() ? n.servers(opServers) : pathServers;
        if (!servers.empty()) put(op, "servers", std::move(servers));
        put(op, "issues", Json::array());
        put(op, "searchText", searchTextOf(op));
        put(op, "sourcePath", pointer);
        spec.operations.push_back(std::move(op));
      } catch (const std::exception&) {
        auto issue = makeIssue(IssueLevel::Error, "INVALID_PATH_FORMAT",
                               "Failed to normalize " + label, pointer);
        issue.affectedOperations.push_back(label);
        result.issues.push_back(std::move(issue));
      }
    }
  }
  return result;
}

}  // namespace vorlent::specs

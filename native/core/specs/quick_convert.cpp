/*
 * Converts an OpenAPI document into requests, either its first operation as one request or the
 * whole document as a collection with a folder per leading tag. The single request goes deeper: it
 * resolves references to parameters and bodies, fills in server variables and path examples, and
 * sets up authentication with placeholder credentials. The collection walk reads through a node
 * type chosen by the caller and keeps URLs as written. Both build sample bodies with the same
 * value generator, in its rich mode for the single request and its plain mode for the collection.
 */
#include "specs/quick_convert.h"

#include <optional>
#include <vector>

#include "io/json_view.h"
#include "model/id.h"
#include "platform/text.h"
#include "specs/spec_parse.h"
#include "specs/spec_refs.h"

namespace vorlent::specs {
namespace {

using io::FastNode;
using io::JsonNode;

// References are followed here without the resolver, so a self-referencing schema must be
// stopped by hand: a reference already being expanded, or nesting past this depth, yields null.
constexpr std::size_t kMaxGenerationDepth = 32;
// Shared parts referred to many times over multiply; one generated value stops growing here.
constexpr std::size_t kMaxGeneratedValues = 20'000;

// The order matters for the single request: a path with both post and get yields get. For
// collections the list only separates operations from other path item keys such as "parameters".
constexpr const char* kQuickMethods[] = {"get",   "post",    "put", "delete",
                                         "patch", "options", "head"};

// The walks below read a document through `Node`: the general reader's tree (`JsonNode`, which
// also holds YAML) or the fast reader's document (`FastNode`), so that a big JSON document is
// converted without first being built as a tree.
template <class Node>
std::optional<std::string_view> textOf(const Node& node, std::string_view key) {
  auto value = node.member(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->text();
}

// The member when it is text other than "": a name taken from the document falls back to its
// default when the document gives it empty.
template <class Node>
std::optional<std::string_view> filledTextOf(const Node& node, std::string_view key) {
  auto text = textOf(node, key);
  if (text && text->empty()) return std::nullopt;
  return text;
}

// Follows local references of a node (chains too), remembering them in `chain`; nothing when
// a reference cannot be followed or is already being expanded.
template <class Node>
std::optional<Node> follow(const Node& root, const Node& node, std::vector<std::string>& chain,
                           std::size_t& pushed) {
  // On return, `pushed` says how many references this call added, also when it fails, so the
  // caller can take exactly those off again. A reference to A, where A is itself a reference to B,
  // pushes two.
  std::optional<Node> current = node;
  pushed = 0;
  while (auto ref = textOf(*current, "$ref")) {
    // This also ends loops made purely of references: with A pointing to B and B back to A, the
    // second visit to A finds it in the chain.
    for (const auto& active : chain) {
      if (active == *ref) return std::nullopt;
    }
    // `ref` is read again after `current` is replaced, so its text has to belong to the document
    // and not to the node handle.
    current = followLocalPointer(root, *ref);
    if (!current) return std::nullopt;
    chain.emplace_back(*ref);
    ++pushed;
  }
  return current;
}

// Builds a sample value from a schema by recursion between value, which handles references and
// limits, and generate, which picks by schema content. Rich mode adds string formats, numeric
// minimums and allOf, oneOf and anyOf; plain mode gives bare defaults for the type. One instance
// can serve many schemas in turn, as each call at depth 0 starts a new count and leaves the chain
// as it found it.
template <class Node>
class ValueGenerator {
 public:
  ValueGenerator(const Node& root, bool rich) : root_(root), rich_(rich) {}

  // Callers outside the class pass depth 0; nested calls must pass depth + 1, or the count would
  // restart and the limits would not hold.
  Json value(const Node& node, std::size_t depth) {
    if (depth == 0) generated_ = 0;
    if (depth > kMaxGenerationDepth || ++generated_ > kMaxGeneratedValues) return nullptr;
    std::size_t pushed = 0;
    auto schema = follow(root_, node, chain_, pushed);
    // A schema whose "child" property refers back to the schema itself ends here on the second
    // visit: rich mode gives {"child": null}, plain mode {"child": {}}.
    Json out = !schema ? (rich_ ? Json() : Json::object()) : generate(*schema, depth);
    // Drops only the references this call added. Two sibling properties may therefore use the same
    // schema and both are expanded; only a schema nested within itself is stopped.
    chain_.resize(chain_.size() - pushed);
    return out;
  }

 private:
  Json generate(const Node& schema, std::size_t depth) {
    if (!schema.isObject()) return nullptr;
    // An explicit example wins over a default, and either wins over anything derived from the
    // type. Both are copied as they stand, without a check against the type.
    if (auto example = schema.member("example")) return example->toJson();
    if (auto fallback = schema.member("default")) return fallback->toJson();
    const std::string_view type = textOf(schema, "type").value_or("");
    const auto properties = schema.member("properties");
    // A schema without a textual type still counts as an object when it lists properties.
    if (type == "object" || (type.empty() && properties && properties->isObject())) {
      Json out = Json::object();
      if (properties) {
        properties->forEachMember([&](std::string_view name, const Node& property) {
          out[std::string(name)] = value(property, depth + 1);
        });
      }
      return out;
    }
    if (type == "array") {
      Json out = Json::array();
      // One element is enough to show the shape; without "items" the array stays empty.
      if (auto items = schema.member("items")) out.push_back(value(*items, depth + 1));
      return out;
    }
    if (type == "string") {
      // The first enum entry comes before any format, in both modes. Enums are consulted for
      // strings only.
      if (auto values = schema.member("enum"); values && values->size() > 0) {
        if (auto first = values->element(0)) return first->toJson();
      }
      if (!rich_) return "string";
      const std::string_view format = textOf(schema, "format").value_or("");
      if (format == "date") return "2024-01-01";
      if (format == "date-time") return "2024-01-01T00:00:00Z";
      if (format == "email") return "user@example.com";
      if (format == "uuid") return "123e4567-e89b-12d3-a456-426614174000";
      return "string";
    }
    if (type == "number" || type == "integer") {
      if (rich_) {
        // The minimum serves as a sample that meets the lower bound: a minimum of 18 gives 18
        // instead of 0.
        if (auto minimum = schema.member("minimum"); minimum && minimum->isNumber()) {
          return minimum->toJson();
        }
      }
      return 0;
    }
    if (type == "boolean") return false;
    if (!rich_) return nullptr;
    // Composition is looked at only when no type above has settled the value. Parts are merged in
    // order, so a later part replaces an equal key of an earlier one, and parts that do not yield
    // an object add nothing.
    if (auto all = schema.member("allOf"); all && all->isArray()) {
      Json merged = Json::object();
      all->forEachElement([&](const Node& part) {
        Json partValue = value(part, depth + 1);
        if (partValue.is_object()) {
          for (const auto& [key, v] : partValue.items()) merged[key] = v;
        }
      });
      return merged;
    }
    // The first alternative stands for all of them, with oneOf tried before anyOf.
    for (const char* key : {"oneOf", "anyOf"}) {
      if (auto list = schema.member(key); list && list->size() > 0) {
        if (auto first = list->element(0)) return value(*first, depth + 1);
      }
    }
    return nullptr;
  }

  Node root_;
  bool rich_;
  // References being expanded right now, outermost first.
  std::vector<std::string> chain_;
  // Values produced since the last call at depth 0, over all branches and not just the current
  // one.
  std::size_t generated_ = 0;
};

model::KeyValueRow row(std::string key, std::string value, bool enabled = true) {
  model::KeyValueRow out;
  out.key = std::move(key);
  out.value = std::move(value);
  out.enabled = enabled;
  return out;
}

// Only a literal true counts. Callers use this to add the row of a deprecated parameter switched
// off, so it stays visible in the request.
template <class Node>
bool isDeprecated(const Node& parameter) {
  auto flag = parameter.member("deprecated");
  return flag && flag->isBool() && flag->boolValue();
}

// Strings come out without JSON quotes and null as empty text, ready for a header, query or form
// field.
template <class Node>
std::string textOrEmpty(const Node& value) {
  if (value.isNull()) return "";
  if (value.isString()) return std::string(value.text());
  return valueText(value.toJson());
}

// A Json argument picks this plain overload, and the JsonNode passed on picks the template above,
// so the call does not recurse into itself.
bool isDeprecated(const Json& parameter) {
  return isDeprecated(JsonNode(parameter));
}

std::string textOrEmpty(const Json& value) {
  return textOrEmpty(JsonNode(value));
}

// Header names are case-insensitive in HTTP, so a "content-type" row taken from a parameter also
// prevents a second one.
bool hasHeader(const std::vector<model::KeyValueRow>& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (platform::toLowerAscii(h.key) == platform::toLowerAscii(name)) return true;
  }
  return false;
}

// An object (or array element) resolved through local references; an empty object when the
// reference goes nowhere.
Json resolved(const Json& root, const Json& node) {
  // Only the node itself is resolved and copied. References deeper inside the copy remain, which
  // is why the generator in firstOperationBody still needs the document root.
  std::vector<std::string> chain;
  std::size_t pushed = 0;
  auto target = follow(JsonNode(root), JsonNode(node), chain, pushed);
  return target ? target->toJson() : Json::object();
}

// Uses the first media type found in the order JSON, urlencoded, multipart, plain text; with none
// of them the body is left unset. The parameter headers must already be in `spec`, since a
// Content-Type among them is kept instead of adding another.
void firstOperationBody(const Json& root, const Json& operation, model::RequestSpec& spec) {
  const auto* rawBody = member(operation, "requestBody");
  if (rawBody == nullptr) return;
  Json body = resolved(root, *rawBody);
  const auto* content = member(body, "content");
  if (content == nullptr || !content->is_object()) return;
  ValueGenerator<JsonNode> generator(JsonNode(root), true);
  // Takes the media type's own example first, then the first of its named examples, and generates
  // from the schema only when neither exists.
  auto exampleOf = [&](const Json& media) -> Json {
    if (const auto* example = member(media, "example")) return *example;
    if (const auto* examples = member(media, "examples");
        examples && examples->is_object() && !examples->empty()) {
      const Json& first = examples->front();
      // Named examples usually wrap their content: {"cat": {"value": {"id": 1}}} gives {"id": 1}.
      // An entry without "value" is used whole.
      if (const auto* value = member(first, "value")) return *value;
      return first;
    }
    if (const auto* schema = member(media, "schema")) return generator.value(JsonNode(*schema), 0);
    return nullptr;
  };
  if (const auto* media = member(*content, "application/json")) {
    spec.bodyType = "json";
    spec.body.json = dumpJson(exampleOf(*media), 2);
    if (!hasHeader(spec.headers, "Content-Type")) {
      spec.headers.push_back(row("Content-Type", "application/json"));
    }
    return;
  }
  // Form fields come from the schema alone. Each top-level member of the generated object becomes
  // one field, with nested values turned into text; a schema that does not yield an object gives
  // no fields.
  auto fields = [&](const Json& media) {
    const auto* schema = member(media, "schema");
    Json value = schema ? generator.value(JsonNode(*schema), 0) : Json::object();
    std::vector<std::pair<std::string, std::string>> out;
    if (value.is_object()) {
      for (const auto& [key, v] : value.items()) out.emplace_back(key, textOrEmpty(v));
    }
    return out;
  };
  if (const auto* media = member(*content, "application/x-www-form-urlencoded")) {
    spec.bodyType = "x-www-form-urlencoded";
    for (auto& [key, value] : fields(*media)) spec.body.urlencoded.push_back(row(key, value));
    if (!hasHeader(spec.headers, "Content-Type")) {
      spec.headers.push_back(row("Content-Type", "application/x-www-form-urlencoded"));
    }
    return;
  }
  // No Content-Type row is added for multipart, because that header has to name the boundary
  // separating the parts, which is not known at this stage.
  if (const auto* media = member(*content, "multipart/form-data")) {
    spec.bodyType = "form-data";
    for (auto& [key, value] : fields(*media)) {
      model::FormDataRow part;
      part.key = key;
      part.value = value;
      part.type = "text";
      spec.body.formData.push_back(std::move(part));
    }
    return;
  }
  if (const auto* media = member(*content, "text/plain")) {
    spec.bodyType = "raw";
    const auto* example = member(*media, "example");
    spec.body.raw = example ? textOrEmpty(*example) : "";
    if (!hasHeader(spec.headers, "Content-Type"))
      spec.headers.push_back(row("Content-Type", "text/plain"));
  }
}

// Only the first scheme of the first security requirement is converted, with placeholder
// credentials for the user to replace. Anything unknown leaves `auth` untouched.
void firstOperationAuth(const Json& root, const Json& operation, model::AuthConfig& auth) {
  const Json* security = member(operation, "security");
  // The document-wide list applies only when the operation has none. An operation with an empty
  // list therefore gets no authentication, even if the document demands it elsewhere.
  if (security == nullptr) security = member(root, "security");
  if (security == nullptr || !security->is_array() || security->empty() ||
      !(*security)[0].is_object() || (*security)[0].empty()) {
    return;
  }
  std::string name = (*security)[0].begin().key();
  const auto* components = member(root, "components");
  const auto* schemes = components ? member(*components, "securitySchemes") : nullptr;
  const auto* scheme = schemes ? member(*schemes, name) : nullptr;
  if (scheme == nullptr) return;
  std::string type = textMember(*scheme, "type") ? *textMember(*scheme, "type") : "";
  if (type == "apiKey") {
    const auto* keyName = textMember(*scheme, "name");
    const auto* in = textMember(*scheme, "in");
    // Any placement other than query or cookie, including a missing one, becomes a header.
    std::string placement = in && (*in == "query" || *in == "cookie") ? *in : "header";
    auth.type = "apikey";
    // Request assembly sends an API key only when it is enabled; a converted key that is never
    // sent would look configured while doing nothing.
    auth.apiKeyEnabled = true;
    auth.apiKey =
        model::ApiKeyAuth{keyName ? *keyName : "X-API-Key", "your-api-key-here", placement, {}};
  } else if (type == "http") {
    std::string httpScheme =
        textMember(*scheme, "scheme") ? platform::toLowerAscii(*textMember(*scheme, "scheme")) : "";
    // Other HTTP schemes, such as digest, match neither branch and set nothing.
    if (httpScheme == "bearer") {
      auth.type = "bearer";
      auth.bearerToken = "your-token-here";
    } else if (httpScheme == "basic") {
      auth.type = "basic";
      auth.basicAuthMode = "credentials";
      auth.basicAuth = model::BasicAuth{"username", "password", {}};
    }
  } else if (type == "oauth2") {
    // OAuth 2 access tokens are normally sent as bearer tokens, so the flow details are not
    // carried over.
    auth.type = "bearer";
    auth.bearerToken = "oauth2-token-here";
  }
}

// A whole document as a collection, read through `Node` (see above).
template <class Node>
Result<model::Collection> collectionOf(const Node& document) {
  using R = Result<model::Collection>;
  // Only the presence of both members is checked here, not the version or the type of "paths".
  const auto paths = document.member("paths");
  if (!document.member("openapi") || !paths) {
    return R::failure("Invalid OpenAPI specification format");
  }
  model::Collection collection;
  collection.id = model::newId();
  const auto info = document.member("info");
  const auto title = info ? filledTextOf(*info, "title") : std::nullopt;
  collection.name = title ? std::string(*title) : "OpenAPI Import";
  if (const auto description = info ? textOf(*info, "description") : std::nullopt) {
    collection.description = std::string(*description);
  }
  std::string base;
  if (const auto servers = document.member("servers"); servers && servers->size() > 0) {
    if (const auto first = servers->element(0)) {
      // The server URL is used as written, with any variables in it left in place. Without one,
      // each request URL is just the path.
      if (const auto url = textOf(*first, "url")) base = *url;
    }
  }
  std::vector<model::Folder> folders;
  std::vector<model::TreeItem> untagged;
  // One plain-mode generator serves every operation; each body starts at depth 0 and so gets the
  // full value allowance.
  ValueGenerator<Node> generator(document, false);
  paths->forEachMember([&](std::string_view path, const Node& item) {
    item.forEachMember([&](std::string_view key, const Node& op) {
      bool known = false;
      // Keys must match in lower case, as OpenAPI writes them.
      for (const char* m : kQuickMethods) known = known || key == m;
      if (!known || !op.isObject()) return;
      std::string method = platform::toUpperAscii(key);
      model::SavedRequest saved;
      saved.id = model::newId();
      const auto summary = filledTextOf(op, "summary");
      const auto operationId = filledTextOf(op, "operationId");
      // An empty summary or operationId counts as absent, so the name may fall through to
      // something like "GET /pets".
      saved.name = summary       ? std::string(*summary)
                   : operationId ? std::string(*operationId)
                                 : method + " " + std::string(path);
      auto& spec = saved.request;
      spec.id = model::newId();
      spec.method = method;
      spec.url = base + std::string(path);
      if (const auto list = op.member("parameters")) {
        list->forEachElement([&](const Node& p) {
          const auto in = textOf(p, "in");
          const auto name = textOf(p, "name");
          // An entry needs its own textual "in" and "name" to become a row. Path and cookie
          // parameters pass this test but produce no row.
          if (!in || !name) return;
          const auto example = p.member("example");
          std::string value = example ? textOrEmpty(*example) : "";
          if (*in == "header")
            spec.headers.push_back(row(std::string(*name), value, !isDeprecated(p)));
          if (*in == "query")
            spec.params.push_back(row(std::string(*name), value, !isDeprecated(p)));
        });
      }
      // Request bodies are read for these three methods only.
      if (method == "POST" || method == "PUT" || method == "PATCH") {
        const auto body = op.member("requestBody");
        const auto content = body ? body->member("content") : std::nullopt;
        if (const auto media = content ? content->member("application/json") : std::nullopt) {
          spec.bodyType = "json";
          // A given example is preferred to a generated value. With neither, the body type is
          // still JSON but its text keeps the default.
          if (const auto example = media->member("example")) {
            spec.body.json = dumpJson(example->toJson(), 2);
          } else if (const auto schema = media->member("schema")) {
            spec.body.json = dumpJson(generator.value(*schema, 0), 2);
          }
        } else if (const auto text = content ? content->member("text/plain") : std::nullopt) {
          spec.bodyType = "raw";
          const auto example = text->member("example");
          spec.body.raw = example ? textOrEmpty(*example) : "";
        }
      }
      const auto tags = op.member("tags");
      // The first tag alone decides the folder, so an operation with several tags appears once.
      // Tags "pets", "users", "pets" on three operations give two folders, the first holding two
      // requests.
      const auto firstTag = tags ? tags->element(0) : std::nullopt;
      if (firstTag && firstTag->isString()) {
        std::string tag(firstTag->text());
        model::Folder* folder = nullptr;
        for (auto& f : folders) {
          if (f.name == tag) folder = &f;
        }
        if (folder == nullptr) {
          folders.push_back(model::Folder{model::newId(), tag, std::nullopt, {}, {}});
          // Taken after the push, which may move the whole vector. The pointer is used only within
          // this callback, before another folder can be added.
          folder = &folders.back();
        }
        folder->items.emplace_back(std::move(saved));
      } else {
        untagged.emplace_back(std::move(saved));
      }
    });
  });
  // Folders come first, in the order their tags were first seen, followed by the untagged requests
  // in document order.
  for (auto& folder : folders) collection.items.emplace_back(std::move(folder));
  for (auto& item : untagged) collection.items.push_back(std::move(item));
  return collection;
}

}  // namespace

// The version must be text starting with "3.", so "3.1.0" passes while "2.0" does not, and "paths"
// must be an object. Text that fails to parse simply gives false.
bool isOpenApi3Text(std::string_view text) {
  auto parsed = parseJsonOrYaml(text, true);
  if (!parsed.ok || !parsed.data.is_object()) return false;
  const auto* openapi = textMember(parsed.data, "openapi");
  const auto* paths = member(parsed.data, "paths");
  return openapi != nullptr && openapi->starts_with("3.") && paths != nullptr && paths->is_object();
}

Result<model::RequestSpec> openApiFirstOperationToRequest(std::string_view text) {
  using R = Result<model::RequestSpec>;
  if (!isOpenApi3Text(text)) {
    return R::failure(
        "Invalid OpenAPI specification. Must be a valid OpenAPI 3.x spec in JSON or YAML format.");
  }
  // The check above answers only yes or no, so the text is parsed again to get the tree and an
  // error message. `parsed` has to live to the end of the function, as the pointers below lead
  // into it.
  auto parsed = parseJsonOrYaml(text, false);
  if (!parsed.ok) return R::failure("OpenAPI parsing error: " + parsed.error);
  const Json& root = parsed.data;
  if (!root.is_object()) return R::failure("Invalid YAML format");
  const auto* paths = member(root, "paths");
  if (member(root, "openapi") == nullptr || paths == nullptr) {
    return R::failure("Invalid OpenAPI specification. Must have \"openapi\" and \"paths\" fields.");
  }
  const Json* operation = nullptr;
  const Json* pathItem = nullptr;
  std::string path;
  std::string method;
  // Paths are tried in the order the tree yields them, and those without a usable operation are
  // passed over. The inner break leaves only the method loop, hence the second check after it.
  for (const auto& [key, item] : paths->items()) {
    for (const char* candidate : kQuickMethods) {
      if (const auto* op = member(item, candidate); op && op->is_object()) {
        operation = op;
        pathItem = &item;
        path = key;
        method = candidate;
        break;
      }
    }
    if (operation) break;
  }
  if (operation == nullptr) return R::failure("No operations found in the OpenAPI specification");

  model::RequestSpec spec;
  spec.id = model::newId();
  spec.method = platform::toUpperAscii(method);
  std::string base = kExampleBaseUrl;
  if (const auto* servers = member(root, "servers");
      servers && servers->is_array() && !servers->empty()) {
    const Json& first = (*servers)[0];
    if (const auto* url = textMember(first, "url")) base = *url;
    if (const auto* variables = member(first, "variables"); variables && variables->is_object()) {
      // Puts server variable defaults into the URL: "/api/{version}" with the default "v2" becomes
      // "/api/v2". A variable without a default keeps its braces.
      for (const auto& [name, variable] : variables->items()) {
        std::string token = "{" + name + "}";
        auto pos = base.find(token);
        const auto* fallback = member(variable, "default");
        if (pos != std::string::npos && fallback)
          base.replace(pos, token.size(), textOrEmpty(*fallback));
      }
    }
  }
  std::vector<Json> parameters;
  // Operation parameters go in ahead of those of the path item. The placeholder search below stops
  // at its first match, so the operation's definition takes precedence there.
  for (const Json* owner : {operation, pathItem}) {
    if (const auto* list = member(*owner, "parameters"); list && list->is_array()) {
      for (const auto& p : *list) parameters.push_back(resolved(root, p));
    }
  }
  std::string urlPath = path;
  // Scanning resumes behind the text just handled, so braces inside an inserted example are not
  // expanded and the loop always ends. With the example "7" for petId alone,
  // "/pets/{petId}/toys/{toyId}" becomes "/pets/7/toys/{toyId}".
  std::size_t searchFrom = 0;
  while (true) {
    auto open = urlPath.find('{', searchFrom);
    if (open == std::string::npos) break;
    auto close = urlPath.find('}', open);
    if (close == std::string::npos) break;
    std::string name = urlPath.substr(open + 1, close - open - 1);
    std::optional<std::string> example;
    for (const auto& p : parameters) {
      const auto* in = textMember(p, "in");
      const auto* pName = textMember(p, "name");
      if (in && pName && *in == "path" && *pName == name) {
        if (const auto* value = member(p, "example")) example = textOrEmpty(*value);
        // Stops at the matching parameter even if it has no example; the placeholder then stays in
        // the URL.
        break;
      }
    }
    if (example) {
      urlPath.replace(open, close - open + 1, *example);
      searchFrom = open + example->size();
    } else {
      searchFrom = close + 1;
    }
  }
  spec.url = base + urlPath;
  for (const auto& p : parameters) {
    const auto* in = textMember(p, "in");
    const auto* name = textMember(p, "name");
    if (in == nullptr || name == nullptr) continue;
    std::string value;
    if (const auto* example = member(p, "example")) {
      // The parameter's own example wins over its schema's; with neither, the row is added with an
      // empty value.
      value = textOrEmpty(*example);
    } else if (const auto* schema = member(p, "schema")) {
      if (const auto* example2 = member(*schema, "example")) value = textOrEmpty(*example2);
    }
    if (*in == "header") spec.headers.push_back(row(*name, value, !isDeprecated(p)));
    if (*in == "query") spec.params.push_back(row(*name, value, !isDeprecated(p)));
  }
  // Must follow the parameter loop, because the body step looks at the headers collected there
  // before adding a Content-Type.
  firstOperationBody(root, *operation, spec);
  firstOperationAuth(root, *operation, spec.auth);
  return spec;
}

Result<model::Collection> openApiToCollection(const Json& document) {
  return collectionOf(JsonNode(document));
}

Result<model::Collection> openApiToCollection(const io::FastNode& document) {
  return collectionOf(document);
}

Result<model::Collection> openApiTextToCollection(std::string_view text) {
  // The fast reader is tried first, which avoids building a tree for large JSON. Text it does not
  // accept, such as YAML, goes to the general parser, and that parser supplies any error message.
  if (auto fast = readFastJson(text)) return collectionOf(fast->root());
  auto parsed = parseJsonOrYaml(text, false);
  if (!parsed.ok)
    return Result<model::Collection>::failure("OpenAPI parsing error: " + parsed.error);
  return openApiToCollection(parsed.data);
}

}  // namespace vorlent::specs

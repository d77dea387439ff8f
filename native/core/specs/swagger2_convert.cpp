/*
 * Converts a Swagger 2.0 document into OpenAPI 3.0.3 JSON text. The text is parsed, then
 * convertDocument builds a new tree section by section: servers, paths, components, and last the
 * parts that carry over unchanged. A Converter shared by these steps gives access to the source
 * root, for document-wide media types and global parameters, and gathers the warnings. Body and
 * form parameters need the most work, since OpenAPI 3 has no such parameters and they become
 * request bodies. Failures are contained at the smallest level that can absorb them: a response,
 * an operation, a path, then the whole conversion.
 */
#include "specs/swagger2_convert.h"

#include <new>
#include <stdexcept>
#include <unordered_set>

#include "platform/text.h"
#include "specs/spec_parse.h"

namespace vorlent::specs {
namespace {

// Swagger 2.0 defines no `trace` operation, so this list is shorter than the one for OpenAPI path
// items.
constexpr const char* kOperationMethods[] = {"get",   "post", "put",    "delete",
                                             "patch", "head", "options"};

bool isOperationMethod(std::string_view lower) {
  for (const char* method : kOperationMethods) {
    if (lower == method) return true;
  }
  return false;
}

// A missing value and one of another type, such as the text "true", both count as false.
bool isTrue(const Json* value) {
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Moves a reference to where OpenAPI keeps its target: `#/definitions/Pet` becomes
// `#/components/schemas/Pet`. The prefix may stand anywhere in the text, so a file name before the
// `#` is kept. References that match no entry come back unchanged.
std::string rewriteRef(std::string ref) {
  static const std::pair<const char*, const char*> kMoves[] = {
      {"#/definitions/", "#/components/schemas/"},
      {"#/parameters/", "#/components/parameters/"},
      {"#/responses/", "#/components/responses/"}};
  for (const auto& [from, to] : kMoves) {
    auto pos = ref.find(from);
    if (pos != std::string::npos) return ref.replace(pos, std::string_view(from).size(), to);
  }
  return ref;
}

// What a failed step reports: the library's own text speaks of its internals, not the document.
std::string failureText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "not enough memory";
  return "unexpected value in the document";
}

// Tells the parameters that must become a request body from those that stay parameters. A `$ref`
// entry has to be followed first, as its own object carries no `in`.
bool isBodyOrForm(const Json& parameter) {
  const auto* in = textMember(parameter, "in");
  return in != nullptr && (*in == "body" || *in == "formData");
}

// Holds a reference to the source document, which must outlive it, and the warnings of the whole
// conversion. One instance serves a document, so that warnings from different sections end up in
// one list in the order they arose.
class Converter {
 public:
  explicit Converter(const Json& root) : root_(root) {}

  std::vector<std::string> warnings;

  // Starts with an empty set of visited nodes, so converting the same schema again in a later call
  // is not mistaken for a cycle.
  Json schema(const Json& node) {
    std::unordered_set<const Json*> seen;
    return copySchema(node, seen, 0);
  }

  // Picks the media types for `consumes` or `produces`: the operation's own list, else the
  // document's, else JSON. An operation's empty list still overrides the document's, so it leads
  // straight to `application/json`. The result is therefore never empty, and a body built from it
  // has at least one content entry.
  std::vector<std::string> mediaTypes(const Json& operation, const char* key) const {
    const Json* list = member(operation, key);
    if (list == nullptr || !list->is_array()) list = member(root_, key);
    std::vector<std::string> types;
    if (list != nullptr && list->is_array()) {
      for (const auto& type : *list) {
        if (type.is_string()) types.push_back(type.get<std::string>());
      }
    }
    if (types.empty()) types.emplace_back("application/json");
    return types;
  }

  // An ordinary (not body, not form) Swagger parameter as an OpenAPI one.
  Json parameter(const Json& node) {
    Json out = Json::object();
    const auto* name = member(node, "name");
    const auto* in = member(node, "in");
    if (name) out["name"] = *name;
    if (in) out["in"] = *in;
    if (const auto* d = member(node, "description")) out["description"] = *d;
    // OpenAPI demands `required: true` on path parameters, so it is set even where the source
    // leaves it out.
    if (isTrue(member(node, "required")) || (in && in->is_string() && *in == "path")) {
      out["required"] = true;
    }
    if (isTrue(member(node, "allowEmptyValue"))) out["allowEmptyValue"] = true;
    // Swagger puts the type and its limits directly on the parameter, while OpenAPI wants them in
    // a nested `schema`. Name, place and description stay outside.
    Json s = Json::object();
    for (const char* key : {"type", "format", "enum", "default", "minimum", "maximum",
                            "exclusiveMinimum", "exclusiveMaximum", "multipleOf", "minLength",
                            "maxLength", "pattern", "minItems", "maxItems", "uniqueItems"}) {
      if (const auto* value = member(node, key)) s[key] = *value;
    }
    if (const auto* items = member(node, "items")) s["items"] = schema(*items);
    if (isTrue(member(node, "readOnly"))) s["readOnly"] = true;
    if (isTrue(member(node, "writeOnly"))) s["writeOnly"] = true;
    if (isTrue(member(node, "x-nullable"))) s["nullable"] = true;
    if (const auto* example = member(node, "example")) s["example"] = *example;
    out["schema"] = std::move(s);
    const auto* type = textMember(node, "type");
    if (type != nullptr && *type == "array") {
      // The separator of array values becomes `style` and `explode`. For a query parameter `a`,
      // `csv` means `a=1,2`, hence no explode, and `multi` means `a=1&a=2`, hence explode. An
      // unknown format leaves both unset and adds a warning.
      if (const auto* format = member(node, "collectionFormat")) {
        std::string f = valueText(*format);
        if (f == "csv") {
          out["style"] = "form";
          out["explode"] = false;
        } else if (f == "ssv") {
          out["style"] = "spaceDelimited";
        } else if (f == "pipes") {
          out["style"] = "pipeDelimited";
        } else if (f == "multi") {
          out["style"] = "form";
          out["explode"] = true;
        } else {
          warnings.push_back("Unknown collectionFormat \"" + f + "\" for parameter \"" +
                             (name ? valueText(*name) : std::string()) + "\"");
        }
      }
    }
    return out;
  }

  // Response headers need the same move of type fields into a `schema` as parameters do.
  // References are rewritten and not followed, and extension keys stay on the header itself.
  Json headers(const Json& node) {
    Json out = Json::object();
    if (!node.is_object()) return out;
    for (const auto& [name, header] : node.items()) {
      if (const auto* ref = textMember(header, "$ref")) {
        out[name] = Json{{"$ref", rewriteRef(*ref)}};
        continue;
      }
      Json s = Json::object();
      for (const char* key : {"type", "format", "enum", "default"}) {
        if (const auto* value = member(header, key)) s[key] = *value;
      }
      if (const auto* items = member(header, "items")) s["items"] = schema(*items);
      Json entry = Json::object();
      entry["schema"] = std::move(s);
      if (const auto* d = member(header, "description")) entry["description"] = *d;
      // A header that is not an object has no members to walk; it still gets an entry with an
      // empty schema.
      if (header.is_object()) {
        for (const auto& [key, value] : header.items()) {
          if (key.starts_with("x-")) entry[key] = value;
        }
      }
      out[name] = std::move(entry);
    }
    return out;
  }

  Json response(const Json& node, const std::vector<std::string>& produces) {
    Json out = Json::object();
    const auto* d = member(node, "description");
    // OpenAPI requires a description on a response, so a text is supplied where the source has
    // none.
    out["description"] = d ? *d : Json("No description");
    if (const auto* s = member(node, "schema")) {
      // Converted once and then copied under each media type, because OpenAPI repeats the schema
      // per type where Swagger states it once.
      Json converted = schema(*s);
      Json content = Json::object();
      for (const auto& type : produces) content[type] = Json{{"schema", converted}};
      if (const auto* examples = member(node, "examples"); examples && examples->is_object()) {
        for (const auto& [type, example] : examples->items()) {
          // Examples are attached to media types that are already present. With `produces` listing
          // just JSON, an example for `application/xml` is dropped and no new content entry
          // appears.
          if (content.contains(type)) content[type]["example"] = example;
        }
      }
      out["content"] = std::move(content);
    }
    if (const auto* h = member(node, "headers")) out["headers"] = headers(*h);
    return out;
  }

  Json securityScheme(const std::string& name, const Json& node) {
    Json out = Json::object();
    std::string type = node.is_object() && member(node, "type") ? valueText(node["type"]) : "";
    if (type == "basic") {
      out["type"] = "http";
      out["scheme"] = "basic";
    } else if (type == "apiKey") {
      out["type"] = "apiKey";
      if (const auto* n = member(node, "name")) out["name"] = *n;
      if (const auto* in = member(node, "in")) out["in"] = *in;
    } else if (type == "oauth2") {
      out["type"] = "oauth2";
      std::string flow = member(node, "flow") ? valueText(node["flow"]) : "";
      std::string flowName;
      bool needsAuthorization = false;
      bool needsToken = false;
      // Two flows change their names: `application` becomes `clientCredentials` and `accessCode`
      // becomes `authorizationCode`. The flags say which URLs the flow cannot do without; an
      // unknown flow is handled like `implicit`, with a warning.
      if (flow == "implicit") {
        flowName = "implicit";
        needsAuthorization = true;
      } else if (flow == "password") {
        flowName = "password";
        needsToken = true;
      } else if (flow == "application") {
        flowName = "clientCredentials";
        needsToken = true;
      } else if (flow == "accessCode") {
        flowName = "authorizationCode";
        needsAuthorization = true;
        needsToken = true;
      } else {
        warnings.push_back("Unknown OAuth2 flow \"" + flow + "\" in security scheme \"" + name +
                           "\"");
        flowName = "implicit";
        needsAuthorization = true;
      }
      Json entry = Json::object();
      // Copies a URL wherever the source has one, needed or not. A needed one that is missing
      // becomes empty text with a warning, so that the required key is present. The warning uses
      // `flowName`, which has to be settled before the calls.
      auto url = [&](const char* key, bool needed) {
        if (const auto* value = member(node, key)) {
          entry[key] = *value;
        } else if (needed) {
          entry[key] = "";
          warnings.push_back("OAuth2 " + flowName + " flow \"" + name + "\" missing " + key);
        }
      };
      url("authorizationUrl", needsAuthorization);
      url("tokenUrl", needsToken);
      const auto* scopes = member(node, "scopes");
      // OpenAPI requires `scopes` in a flow, so a missing or malformed one becomes an empty
      // object.
      entry["scopes"] = scopes && scopes->is_object() ? *scopes : Json::object();
      out["flows"] = Json{{flowName, std::move(entry)}};
    } else {
      warnings.push_back("Unknown security scheme type \"" + type + "\" in \"" + name + "\"");
      // An unknown type still gets an entry, so that security requirements naming it keep pointing
      // at a defined scheme.
      out["type"] = "apiKey";
      out["name"] = name;
      out["in"] = "header";
    }
    if (const auto* d = member(node, "description")) out["description"] = *d;
    return out;
  }

  // Converts one operation, whose node the caller has already found to be an object. Plain fields
  // are copied, parameters are sorted into ordinary ones and those that form the request body, and
  // responses are converted one by one.
  Json operation(const Json& node, const std::string& method, const std::string& path) {
    Json out = Json::object();
    for (const char* key : {"summary", "description", "operationId", "tags", "deprecated",
                            "security", "externalDocs"}) {
      if (const auto* value = member(node, key)) out[key] = *value;
    }
    for (const auto& [key, value] : node.items()) {
      if (key.starts_with("x-")) out[key] = value;
    }
    auto consumes = mediaTypes(node, "consumes");
    auto produces = mediaTypes(node, "produces");
    Json parameters = Json::array();
    std::optional<Json> body;
    std::vector<Json> formParameters;
    if (const auto* list = member(node, "parameters"); list && list->is_array()) {
      for (const auto& raw : *list) {
        const Json* p = &raw;
        if (const auto* ref = textMember(raw, "$ref")) {
          // A reference to a global body or form parameter is replaced by its target, because
          // `components/parameters` will have no entry for it. Other references, including those
          // that lead nowhere, stay references with a rewritten path.
          const Json* target = globalParameter(*ref);
          if (target == nullptr || !isBodyOrForm(*target)) {
            parameters.push_back(Json{{"$ref", rewriteRef(*ref)}});
            continue;
          }
          p = target;
        }
        const auto* in = textMember(*p, "in");
        if (in != nullptr && *in == "body") {
          if (body) {
            const auto* id = textMember(node, "operationId");
            warnings.push_back("Multiple body parameters found in operation \"" +
                               (id ? *id : std::string("(unnamed)")) +
                               "\". Only the last one is used.");
          }
          Json requestBody = Json::object();
          if (const auto* d = member(*p, "description")) requestBody["description"] = *d;
          requestBody["required"] = isTrue(member(*p, "required"));
          const auto* s = member(*p, "schema");
          Json converted = s ? schema(*s) : Json::object();
          Json content = Json::object();
          for (const auto& type : consumes) content[type] = Json{{"schema", converted}};
          requestBody["content"] = std::move(content);
          // A later body parameter overwrites an earlier one, which is what the warning above
          // announces.
          body = std::move(requestBody);
        } else if (in != nullptr && *in == "formData") {
          // Form fields are gathered first, since together they make up the properties of a single
          // object schema.
          formParameters.push_back(*p);
        } else if (p->is_object()) {
          parameters.push_back(parameter(*p));
        }
      }
    }
    // A body parameter takes precedence: form fields are turned into a request body when there is
    // no other.
    if (!body && !formParameters.empty()) body = formBody(formParameters, consumes);
    if (!parameters.empty()) out["parameters"] = std::move(parameters);
    if (body) out["requestBody"] = std::move(*body);
    Json responses = Json::object();
    if (const auto* list = member(node, "responses"); list && list->is_object()) {
      for (const auto& [status, raw] : list->items()) {
        if (const auto* ref = textMember(raw, "$ref")) {
          responses[status] = Json{{"$ref", rewriteRef(*ref)}};
          continue;
        }
        // Limits a failure to one response: its status stays in the result with a placeholder
        // description, and the remaining ones are still converted.
        try {
          responses[status] = response(raw, produces);
        } catch (const std::exception&) {
          responses[status] = Json{{"description", "Conversion error for this response"}};
        }
      }
    }
    // Written even when empty, because OpenAPI 3.0 requires `responses` on an operation.
    out["responses"] = std::move(responses);
    (void)method;
    (void)path;
    return out;
  }

  // Merges form parameters into one object schema, with a property for each field name and a
  // `required` list. The list stands beside the properties because OpenAPI has no per-field flag
  // for it.
  Json formBody(const std::vector<Json>& parameters, const std::vector<std::string>& consumes) {
    Json properties = Json::object();
    Json required = Json::array();
    bool hasFile = false;
    for (const auto& p : parameters) {
      std::string name = member(p, "name") ? valueText(p["name"]) : "";
      Json property = Json::object();
      const auto* type = textMember(p, "type");
      // Swagger's `file` type does not exist in OpenAPI, which describes an upload as a binary
      // string. One such field is enough to make the whole form multipart.
      if (type != nullptr && *type == "file") {
        hasFile = true;
        property["type"] = "string";
        property["format"] = "binary";
      } else {
        for (const char* key :
             {"type", "format", "enum", "default", "minLength", "maxLength", "pattern"}) {
          if (const auto* value = member(p, key)) property[key] = *value;
        }
      }
      if (const auto* d = member(p, "description")) property["description"] = *d;
      properties[name] = std::move(property);
      if (isTrue(member(p, "required"))) required.push_back(name);
    }
    // Without a file, multipart is chosen if `consumes` names it. A form with no file and the
    // default `application/json` thus becomes URL-encoded.
    bool multipart = hasFile;
    for (const auto& type : consumes) multipart = multipart || type == "multipart/form-data";
    Json s = Json::object();
    s["type"] = "object";
    s["properties"] = std::move(properties);
    // OpenAPI 3.0 does not allow an empty `required` list in a schema, so it is left out.
    if (!required.empty()) s["required"] = std::move(required);
    Json content = Json::object();
    content[multipart ? "multipart/form-data" : "application/x-www-form-urlencoded"] =
        Json{{"schema", std::move(s)}};
    return Json{{"content", std::move(content)}};
  }

  // Finds the target of a `#/parameters/...` reference in the source document, or null for other
  // references and unknown names. One step is taken: a target that is itself a reference is
  // returned as it is. The name is unescaped first, since it is a pointer segment.
  const Json* globalParameter(const std::string& ref) const {
    constexpr std::string_view kPrefix = "#/parameters/";
    if (!ref.starts_with(kPrefix)) return nullptr;
    const auto* globals = member(root_, "parameters");
    if (globals == nullptr) return nullptr;
    return member(*globals, unescapePointerSegment(std::string_view(ref).substr(kPrefix.size())));
  }

 private:
  // Copies a schema from the leaves up, rewriting references and Swagger-only keywords on the way.
  // Arrays pass each element through the same function, and scalars are returned unchanged. Nested
  // schemas are thus already converted when the combinators of their parent are simplified.
  Json copySchema(const Json& node, std::unordered_set<const Json*>& seen, std::size_t depth) {
    if (node.is_array()) {
      Json out = Json::array();
      for (const auto& element : node) out.push_back(copySchema(element, seen, depth + 1));
      return out;
    }
    if (!node.is_object()) return node;
    // Parsed documents are trees, so a node met again can only come from a shared part; the
    // depth bound guards the recursion all the same.
    if (!seen.insert(&node).second || depth > 256) {
      // Ends the descent with a fixed reference in place of the node. Levels are counted through
      // arrays too, so an `allOf` element lies two levels below its schema.
      return Json{{"$ref", "#circular-ref-placeholder"}};
    }
    Json out = Json::object();
    for (const auto& [key, value] : node.items()) {
      // The type test matters: a property that happens to be called `$ref` holds a schema object
      // and is copied as such. The same goes for `discriminator` below.
      if (key == "$ref" && value.is_string()) {
        out[key] = rewriteRef(value.get<std::string>());
      } else if (key == "discriminator" && value.is_string()) {
        // Swagger names the discriminating property as plain text, while OpenAPI wants an object
        // with `propertyName`.
        out[key] = Json{{"propertyName", value}};
      } else if (key == "x-nullable") {
        if (value.is_boolean() && value.get<bool>()) {
          out["nullable"] = true;
        } else {
          out[key] = value;
        }
      } else {
        out[key] = copySchema(value, seen, depth + 1);
      }
    }
    // Folds a combinator with a single element into its parent, as it combines nothing.
    // `{description: a, allOf: [{type: object, description: b}]}` becomes `{description: a, type:
    // object}`: on a clash the parent's value stays. At most one combinator is folded per schema.
    for (const char* combinator : {"allOf", "anyOf", "oneOf"}) {
      const auto* list = member(out, combinator);
      if (list == nullptr || !list->is_array() || list->size() != 1 || !(*list)[0].is_object()) {
        continue;
      }
      // A copy is needed, since erasing the combinator below destroys the list that the element
      // lives in.
      Json element = (*list)[0];
      // OpenAPI 3.0 ignores keys next to a `$ref`, so folding a reference into a parent with other
      // keys would lose them. The wrapper is kept in that case.
      if (element.contains("$ref") && out.size() > 1) break;
      out.erase(combinator);
      for (const auto& [key, value] : element.items()) {
        if (!out.contains(key)) out[key] = value;
      }
      break;
    }
    return out;
  }

  const Json& root_;
};

// Builds the OpenAPI tree from a root that must be an object. The warnings are handed over at the
// end, so if this function throws, the caller's list is left as it was.
Json convertDocument(const Json& root, std::vector<std::string>& warnings) {
  Converter c(root);
  Json out = Json::object();
  out["openapi"] = "3.0.3";
  const auto* info = member(root, "info");
  out["info"] = info ? *info : Json{{"title", "Converted API"}, {"version", "1.0.0"}};

  std::vector<std::string> schemes;
  if (const auto* list = member(root, "schemes"); list && list->is_array()) {
    for (const auto& scheme : *list) schemes.push_back(valueText(scheme));
  }
  if (schemes.empty()) schemes.emplace_back("https");
  const auto* host = textMember(root, "host");
  const auto* basePath = textMember(root, "basePath");
  // A base path of `/` is dropped, since the paths bring their own leading slash and the joined
  // address would have two.
  std::string base = basePath == nullptr || *basePath == "/" ? "" : *basePath;
  Json servers = Json::array();
  // Swagger lists schemes apart from the host, while an OpenAPI server is a full URL. Schemes
  // `https` and `http` with one host therefore give two servers; without a list it is one, with
  // `https`.
  for (const auto& scheme : schemes) {
    servers.push_back(
        Json{{"url", scheme + "://" + (host ? *host : std::string("localhost")) + base}});
  }
  out["servers"] = std::move(servers);

  Json paths = Json::object();
  if (const auto* list = member(root, "paths"); list && list->is_object()) {
    for (const auto& [path, item] : list->items()) {
      if (!item.is_object()) continue;
      try {
        Json converted = Json::object();
        if (const auto* parameters = member(item, "parameters");
            parameters && parameters->is_array()) {
          Json kept = Json::array();
          for (const auto& raw : *parameters) {
            if (const auto* ref = textMember(raw, "$ref")) {
              // The target is looked up just to learn its kind. A shared parameter list cannot
              // carry body or form parameters in OpenAPI, so those are left out, and other
              // references are kept.
              const Json* target = c.globalParameter(*ref);
              if (target != nullptr && isBodyOrForm(*target)) {
                c.warnings.push_back("Path-level body/formData $ref \"" + *ref +
                                     "\" skipped (not supported at path level in OAS3)");
                continue;
              }
              kept.push_back(Json{{"$ref", rewriteRef(*ref)}});
            } else if (raw.is_object() && !isBodyOrForm(raw)) {
              kept.push_back(c.parameter(raw));
            }
          }
          if (!kept.empty()) converted["parameters"] = std::move(kept);
        }
        for (const auto& [key, value] : item.items()) {
          if (key.starts_with("x-")) converted[key] = value;
        }
        for (const auto& [key, value] : item.items()) {
          std::string lower = platform::toLowerAscii(key);
          if (!isOperationMethod(lower) || !value.is_object()) continue;
          try {
            // The lowered key serves to recognise the method, while the result keeps the key as
            // the source spelled it.
            converted[key] = c.operation(value, lower, path);
          } catch (const std::exception& e) {
            const auto* id = textMember(value, "operationId");
            c.warnings.push_back("Skipped operation \"" +
                                 (id ? *id : platform::toUpperAscii(key) + " " + path) +
                                 "\": " + failureText(e));
            // The operation stays in the result as a stub with a valid shape, so that the user
            // sees which one failed and the rest of the path survives.
            converted[key] =
                Json{{"summary", "[Conversion error] " + failureText(e)},
                     {"responses",
                      {{"200",
                        {{"description", "Placeholder — original operation failed to convert"}}}}}};
          }
        }
        // A path item that ends up with no operations, parameters or extensions is left out.
        if (!converted.empty()) paths[path] = std::move(converted);
      } catch (const std::exception& e) {
        c.warnings.push_back("Skipped path \"" + path + "\": " + failureText(e));
      }
    }
  }
  out["paths"] = std::move(paths);

  Json components = Json::object();
  if (const auto* definitions = member(root, "definitions");
      definitions && definitions->is_object()) {
    Json schemas = Json::object();
    // Each definition is a separate call, so its set of visited nodes and its depth start afresh.
    for (const auto& [name, s] : definitions->items()) schemas[name] = c.schema(s);
    if (!schemas.empty()) components["schemas"] = std::move(schemas);
  }
  if (const auto* globals = member(root, "parameters"); globals && globals->is_object()) {
    Json parameters = Json::object();
    std::size_t inlined = 0;
    for (const auto& [name, p] : globals->items()) {
      // Body and form parameters have no place among the OpenAPI components. Operations that refer
      // to them take in a copy, so here they are counted for one summary warning.
      if (isBodyOrForm(p)) {
        ++inlined;
        continue;
      }
      if (p.is_object()) parameters[name] = c.parameter(p);
    }
    if (inlined > 0) {
      c.warnings.push_back(std::to_string(inlined) +
                           " global body/formData parameter(s) resolved inline into operations");
    }
    if (!parameters.empty()) components["parameters"] = std::move(parameters);
  }
  if (const auto* globals = member(root, "responses"); globals && globals->is_object()) {
    // Global responses belong to no operation. The empty object stands in for one, which makes the
    // lookup fall through to the document's own `produces`.
    auto produces = c.mediaTypes(Json::object(), "produces");
    Json responses = Json::object();
    for (const auto& [name, r] : globals->items()) responses[name] = c.response(r, produces);
    if (!responses.empty()) components["responses"] = std::move(responses);
  }
  if (const auto* definitions = member(root, "securityDefinitions");
      definitions && definitions->is_object()) {
    Json securitySchemes = Json::object();
    for (const auto& [name, s] : definitions->items()) {
      securitySchemes[name] = c.securityScheme(name, s);
    }
    if (!securitySchemes.empty()) components["securitySchemes"] = std::move(securitySchemes);
  }
  if (!components.empty()) out["components"] = std::move(components);

  // These have the same form in both versions and are copied as they are.
  for (const char* key : {"security", "tags", "externalDocs"}) {
    if (const auto* value = member(root, key)) out[key] = *value;
  }
  for (const auto& [key, value] : root.items()) {
    if (key.starts_with("x-")) out[key] = value;
  }
  warnings = std::move(c.warnings);
  return out;
}

}  // namespace

// Reports failures through `errorMessage` with `ok` left unset, whether the text does not parse,
// is not an object or fails to convert. Exceptions from the conversion and the writing of the JSON
// are caught here.
Swagger2Conversion convertSwagger2(std::string_view text) {
  Swagger2Conversion result;
  auto parsed = parseSpecText(text);
  if (!parsed.valid) {
    std::string message =
        parsed.issues.empty() ? "Content is empty" : parsed.issues.front().message;
    // Drops the 14 characters of the parser's prefix, so that the message does not announce the
    // failure twice.
    if (message.starts_with("Syntax error: ")) message = message.substr(14);
    result.errorMessage = "Failed to parse input: " + message;
    return result;
  }
  if (!parsed.data.is_object()) {
    result.errorMessage = "Input is not a valid object";
    return result;
  }
  try {
    Json converted = convertDocument(parsed.data, result.warnings);
    result.openapi3Content = dumpJson(converted, 2);
    // Set last, after the JSON text exists, so that a failure while writing it is not taken for a
    // success.
    result.ok = true;
  } catch (const std::exception& e) {
    result.errorMessage = "Conversion failed: " + failureText(e);
  }
  return result;
}

}  // namespace vorlent::specs

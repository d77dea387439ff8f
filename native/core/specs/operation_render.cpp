/*
 * Turns an OpenAPI operation held as JSON into a request whose unknown parts are `{{name}}`
 * placeholders, together with the variables those placeholders need and warnings about what could
 * not be carried over exactly. The context (servers, security schemes) is drawn from the index
 * once and shared by the operations of a batch, while each operation gets a renderer of its own
 * that gathers everything in one result. That result is then copied into a request spec with a
 * fresh id, and variables of scope `env` are merged by name across the batch. The JSON conversions
 * at the end write the same results out.
 */
#include "specs/operation_render.h"

#include "model/id.h"
#include "platform/text.h"
#include "specs/body_generator.h"

namespace vorlent::specs {
namespace {

// Builds one result and gives it away: `render` moves `result_` out at its end, so an instance
// serves a single call. The steps write into that shared result rather than returning values,
// which makes their order visible in the output.
class Renderer {
 public:
  // Keeps a reference, not a copy, so the context must outlive the renderer.
  explicit Renderer(const RenderContext& context) : context_(context) {}

  // Variables are listed in the order the steps add them: base URL, authentication, query, header,
  // cookie, then body. As `add` keeps the first of a name, an earlier step also decides the
  // source, scope and default of a name that a later step uses again.
  RenderResult render(const Json& op) {
    const auto* method = textMember(op, "method");
    const auto* path = textMember(op, "path");
    request().method = method ? *method : "GET";
    std::string pathText = path ? *path : "";
    request().url = "{{baseUrl}}" + pathText;
    MissingVariable base{"baseUrl", {"server", "", ""}, "env",
                         true,      std::nullopt,       "Base URL for the API"};
    // Without servers the variable stays listed with no default at all. A first server without a
    // URL gives an empty default instead, because `renderContextOf` keeps its place with an empty
    // string.
    if (!context_.servers.empty()) base.defaultValue = context_.servers.front();
    add(std::move(base));

    authentication(op);
    // A named array rather than a temporary in the conditional below: with both branches being
    // const lvalues, `parameters` refers to the operation's own array without copying it.
    const Json empty = Json::array();
    const auto* parametersPtr = member(op, "parameters");
    const Json& parameters = parametersPtr && parametersPtr->is_array() ? *parametersPtr : empty;
    rows(parameters, "query", "query_param", "param", request().params);
    // Headers are collected apart from the request because `body` puts its Content-Type in front
    // of those already gathered. The final order is Content-Type, header parameters, then Cookie.
    std::vector<model::KeyValueRow> headerRows;
    rows(parameters, "header", "header", "header", headerRows);
    cookies(parameters, headerRows);
    body(op, headerRows);
    for (auto& row : headerRows) request().headers.push_back(std::move(row));

    const auto* summary = filledTextMember(op, "summary");
    // The fallback uses the bare path, without the base URL placeholder: `GET /pets`, for
    // instance. An operation with neither method nor path is named `GET `, with the trailing
    // space.
    request().name = summary ? *summary : request().method + " " + pathText;
    return std::move(result_);
  }

 private:
  RenderedRequest& request() { return result_.request; }

  // The first variable of a name wins and later ones are dropped whole, even if they carry a
  // default the first lacks. A query and a header parameter both called `version` therefore give
  // two rows but one variable, which fills both placeholders.
  void add(MissingVariable variable) {
    for (const auto& existing : result_.missingVariables) {
      if (existing.name == variable.name) return;
    }
    result_.missingVariables.push_back(std::move(variable));
  }

  void warn(std::string code, std::string message) {
    result_.warnings.push_back(RenderWarning{std::move(code), std::move(message), std::nullopt});
  }

  void authVariable(const std::string& name, const std::string& scheme, std::string description) {
    add(MissingVariable{
        name, {"auth", "scheme", scheme}, "env", true, std::nullopt, std::move(description)});
  }

  // Takes the first scheme of the first security requirement and ignores the alternatives: `[{"a":
  // [], "b": []}, {"c": []}]` uses `a`. An empty first requirement means no authentication, even
  // when others follow. The checks run before `begin().key()`, which needs a non-empty object.
  void authentication(const Json& op) {
    auto& auth = request().auth;
    auth = model::AuthConfig{};
    const auto* security = member(op, "security");
    if (security == nullptr || !security->is_array() || security->empty() ||
        !(*security)[0].is_object() || (*security)[0].empty()) {
      return;
    }
    std::string name = (*security)[0].begin().key();
    const auto* scheme = member(context_.securitySchemes, name);
    if (scheme == nullptr || !scheme->is_object()) {
      warn("AUTH_SCHEME_UNSUPPORTED", "Security scheme '" + name + "' not found, skipping auth");
      return;
    }
    std::string type = member(*scheme, "type") ? valueText((*scheme)["type"]) : "";
    if (type == "http") {
      std::string httpScheme = member(*scheme, "scheme") ? valueText((*scheme)["scheme"]) : "";
      // Lower-cased for comparison, so `Bearer` and `bearer` are alike; the description further
      // down keeps the document's spelling.
      std::string lower = platform::toLowerAscii(httpScheme);
      if (lower == "bearer") {
        auth.type = "bearer";
        auth.bearerToken = "{{bearerToken}}";
        const auto* format = textMember(*scheme, "bearerFormat");
        authVariable(
            "bearerToken", name,
            format && !format->empty() ? "Bearer token (" + *format + ")" : "Bearer token");
      } else if (lower == "basic") {
        auth.type = "basic";
        auth.basicAuth = model::BasicAuth{"{{username}}", "{{password}}", {}};
        authVariable("username", name, "Basic auth username");
        authVariable("password", name, "Basic auth password");
      } else {
        // Other HTTP schemes are sent as a bearer token under a separate variable name. `digest`,
        // for example, yields `{{authToken}}` described as "HTTP digest auth token", and no
        // warning is added.
        auth.type = "bearer";
        auth.bearerToken = "{{authToken}}";
        authVariable("authToken", name, "HTTP " + httpScheme + " auth token");
      }
    } else if (type == "apiKey") {
      const auto* keyName = textMember(*scheme, "name");
      std::string key = keyName && !keyName->empty() ? *keyName : "api_key";
      const auto* inText = textMember(*scheme, "in");
      std::string in = inText && !inText->empty() ? *inText : "header";
      std::string variable;
      // The key itself stays as written; only the variable name is reduced to ASCII letters,
      // digits and underscores. `X-API-Key` gives `{{X_API_Key}}`. The loop goes byte by byte, so
      // a two-byte UTF-8 character becomes two underscores.
      for (char c : key) {
        bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        variable += keep ? c : '_';
      }
      auth.type = "apikey";
      auth.apiKey = model::ApiKeyAuth{key, "{{" + variable + "}}", in, {}};
      authVariable(variable, name, "API key for " + name);
      if (in == "cookie") {
        warn("COOKIE_PARAM_AS_HEADER",
             "API key '" + name + "' uses cookie — mapped to Cookie header");
      }
    } else if (type == "oauth2") {
      // The warning does not mean that authentication was skipped: a bearer token is still set up.
      // OpenID Connect below uses the same `accessToken` name, so in a batch both kinds of scheme
      // end up as one variable.
      warn("AUTH_SCHEME_UNSUPPORTED", "OAuth2 scheme '" + name + "' mapped to bearer token");
      auth.type = "bearer";
      auth.bearerToken = "{{accessToken}}";
      authVariable("accessToken", name, "OAuth2 access token for " + name);
    } else if (type == "openIdConnect") {
      warn("AUTH_SCHEME_UNSUPPORTED",
           "OpenID Connect scheme '" + name + "' mapped to bearer token");
      auth.type = "bearer";
      auth.bearerToken = "{{accessToken}}";
      authVariable("accessToken", name, "Access token for " + name + " (OpenID Connect)");
    } else if (type == "mutualTLS") {
      warn("AUTH_SCHEME_UNSUPPORTED",
           "Mutual TLS scheme '" + name + "' not supported, skipping auth");
    } else {
      warn("AUTH_SCHEME_UNSUPPORTED", "Unknown security scheme type '" + type + "', skipping auth");
    }
  }

  // Looks from the most specific source to the least: the parameter's own example, the first entry
  // of `examples`, the schema's default, then its first enum value. A first entry without `value`
  // falls through to the schema; later entries are not tried. The emptiness checks guard `front()`
  // and `[0]`.
  static std::optional<std::string> defaultValue(const Json& parameter) {
    if (const auto* example = member(parameter, "example")) return valueText(*example);
    if (const auto* examples = member(parameter, "examples");
        examples && examples->is_object() && !examples->empty()) {
      if (const auto* value = member(examples->front(), "value")) return valueText(*value);
    }
    if (const auto* schema = member(parameter, "schema")) {
      if (const auto* value = member(*schema, "default")) return valueText(*value);
      if (const auto* values = member(*schema, "enum");
          values && values->is_array() && !values->empty()) {
        return valueText((*values)[0]);
      }
    }
    return std::nullopt;
  }

  // Only a real boolean counts, so the string "true" leaves the parameter optional. The type check
  // must come before `get<bool>()`, which throws on other kinds.
  static bool isRequired(const Json& parameter) {
    const auto* required = member(parameter, "required");
    return required && required->is_boolean() && required->get<bool>();
  }

  static std::optional<std::string> descriptionOf(const Json& parameter) {
    if (const auto* text = textMember(parameter, "description")) return *text;
    return std::nullopt;
  }

  // Optional parameters get neither a row nor a variable. `in` selects the parameters, while
  // `sourceType` and `detailKey` merely label the variable's source. A required query parameter
  // `limit` becomes the row `limit` = `{{limit}}`.
  void rows(const Json& parameters, const char* in, const char* sourceType, const char* detailKey,
            std::vector<model::KeyValueRow>& out) {
    for (const auto& parameter : parameters) {
      const auto* where = textMember(parameter, "in");
      const auto* name = textMember(parameter, "name");
      if (where == nullptr || name == nullptr || *where != in || !isRequired(parameter)) continue;
      model::KeyValueRow row;
      row.key = *name;
      row.value = "{{" + *name + "}}";
      row.enabled = true;
      out.push_back(std::move(row));
      add(MissingVariable{*name,
                          {sourceType, detailKey, *name},
                          "request",
                          true,
                          defaultValue(parameter),
                          descriptionOf(parameter)});
    }
  }

  // Joins the required cookies into one header row: `sid` and `theme` give `sid={{sid}};
  // theme={{theme}}`. If none is required, neither the row nor the warning is added.
  void cookies(const Json& parameters, std::vector<model::KeyValueRow>& headerRows) {
    std::size_t total = 0;
    std::string pairs;
    for (const auto& parameter : parameters) {
      const auto* where = textMember(parameter, "in");
      const auto* name = textMember(parameter, "name");
      if (where == nullptr || name == nullptr || *where != "cookie") continue;
      // Counted before the required check, so the number in the warning covers optional cookies as
      // well.
      ++total;
      if (!isRequired(parameter)) continue;
      if (!pairs.empty()) pairs += "; ";
      pairs += *name + "={{" + *name + "}}";
      add(MissingVariable{*name,
                          {"cookie", "param", *name},
                          "request",
                          true,
                          defaultValue(parameter),
                          descriptionOf(parameter)});
    }
    if (pairs.empty()) return;
    model::KeyValueRow row;
    row.key = "Cookie";
    row.value = pairs;
    row.enabled = true;
    headerRows.push_back(std::move(row));
    warn("COOKIE_PARAM_AS_HEADER", std::to_string(total) + " cookie " +
                                       (total == 1 ? "parameter" : "parameters") +
                                       " mapped to Cookie header");
  }

  void body(const Json& op, std::vector<model::KeyValueRow>& headerRows) {
    auto& req = request();
    const auto* requestBody = member(op, "requestBody");
    const auto* content = requestBody ? member(*requestBody, "content") : nullptr;
    if (content == nullptr || !content->is_object() || content->empty()) {
      req.bodyType = "none";
      return;
    }
    // Gives null when the media type has no schema, and the body generators receive that null as
    // it is.
    auto schemaOf = [content](const char* type) -> const Json* {
      const auto* media = member(*content, type);
      return media ? member(*media, "schema") : nullptr;
    };
    BodyCollector collector;
    std::string contentType;
    // The order of these branches is the preference when several types are offered: JSON,
    // multipart, URL-encoded, then whichever is listed first, as raw text. Keys are compared
    // exactly, so `application/json; charset=utf-8` on its own ends in the raw branch.
    if (content->contains("application/json")) {
      req.bodyType = "json";
      req.body.json = generateJsonBody(schemaOf("application/json"), collector);
      contentType = "application/json";
    } else if (content->contains("multipart/form-data")) {
      req.bodyType = "form-data";
      for (auto& row : generateFormRows(schemaOf("multipart/form-data"), collector)) {
        model::FormDataRow part;
        part.key = row.key;
        part.value = row.valueText();
        part.enabled = row.enabled;
        req.body.formData.push_back(std::move(part));
      }
      contentType = "multipart/form-data";
    } else if (content->contains("application/x-www-form-urlencoded")) {
      req.bodyType = "x-www-form-urlencoded";
      req.body.urlencoded =
          generateFormRows(schemaOf("application/x-www-form-urlencoded"), collector);
      contentType = "application/x-www-form-urlencoded";
    } else {
      contentType = content->begin().key();
      req.bodyType = "raw";
      req.body.raw = "{{requestBody}}";
      warn("EXAMPLE_FALLBACK", "Using '" + contentType + "' as raw body");
    }
    // Body variables go through `add`, so one named like a parameter already seen is dropped.
    // Warnings are appended without such a check.
    for (auto& variable : collector.variables) add(std::move(variable));
    for (auto& warning : collector.warnings) result_.warnings.push_back(std::move(warning));
    model::KeyValueRow row;
    row.key = "Content-Type";
    row.value = contentType;
    row.enabled = true;
    headerRows.insert(headerRows.begin(), std::move(row));
  }

  const RenderContext& context_;
  RenderResult result_;
};

// `detailKey` becomes a property name of its own: a query parameter gives `{"type": "query_param",
// "param": "limit"}`, while the base URL, whose key is empty, gives just `{"type": "server"}`.
Json sourceJson(const VariableSource& source) {
  Json json = Json::object();
  json["type"] = source.type;
  if (!source.detailKey.empty()) json[source.detailKey] = source.detail;
  return json;
}

}  // namespace

// Members that are absent or of the wrong kind are left at the context's defaults. The rest is
// copied, so the context does not depend on `index` afterwards.
RenderContext renderContextOf(const Json& index) {
  RenderContext context;
  if (const auto* servers = member(index, "servers"); servers && servers->is_array()) {
    for (const auto& server : *servers) {
      const auto* url = textMember(server, "url");
      context.servers.push_back(url ? *url : std::string());
    }
  }
  if (const auto* schemes = member(index, "securitySchemes"); schemes && schemes->is_object()) {
    context.securitySchemes = *schemes;
  }
  if (const auto* security = member(index, "globalSecurity"); security && security->is_array()) {
    context.globalSecurity = *security;
  }
  return context;
}

RenderResult renderOperation(const Json& operation, const RenderContext& context) {
  return Renderer(context).render(operation);
}

// Each call draws a new id, so converting the same rendering twice gives two distinct requests.
model::RequestSpec toRequestSpec(const RenderedRequest& rendered) {
  model::RequestSpec spec;
  spec.id = model::newId();
  spec.method = rendered.method;
  spec.url = rendered.url;
  for (const auto& row : rendered.headers) {
    spec.headers.push_back(model::KeyValueRow{row.key, row.value, row.enabled, {}});
  }
  for (const auto& row : rendered.params) {
    spec.params.push_back(model::KeyValueRow{row.key, row.value, row.enabled, {}});
  }
  spec.bodyType = rendered.bodyType;
  // An empty JSON text is replaced by an empty object whatever the body type is, so a request
  // without a body carries `{}` here too.
  spec.body.json = rendered.body.json.empty() ? "{}" : rendered.body.json;
  for (const auto& part : rendered.body.formData) {
    model::FormDataRow row;
    row.key = part.key;
    row.value = part.value;
    row.enabled = part.enabled;
    row.type = "text";
    spec.body.formData.push_back(std::move(row));
  }
  for (const auto& row : rendered.body.urlencoded) {
    spec.body.urlencoded.push_back(model::KeyValueRow{row.key, row.value, row.enabled, {}});
  }
  spec.body.raw = rendered.body.raw;
  spec.body.binaryPath = rendered.body.binaryPath;
  const auto& auth = rendered.auth;
  // An API key is not an auth type in the spec: it is a separate switch beside type `none`. Types
  // other than the three handled here leave the spec's auth at its defaults.
  if (auth.type == "apikey") {
    spec.auth.type = "none";
    spec.auth.apiKeyEnabled = true;
    spec.auth.apiKey = auth.apiKeyOrDefault();
  } else if (auth.type == "basic") {
    spec.auth.type = "basic";
    spec.auth.basicAuthMode = "credentials";
    spec.auth.basicAuth = auth.basicAuthOrDefault();
  } else if (auth.type == "bearer") {
    spec.auth.type = "bearer";
    spec.auth.bearerToken = auth.bearerToken.value_or("");
  }
  return spec;
}

// Null entries are skipped, so positions in the output may not match those in `operations`. Each
// entry keeps the pointer it was given, so the operations must outlive the result.
RenderedOperations renderOperations(const std::vector<const Json*>& operations, const Json& index) {
  RenderedOperations out;
  auto context = renderContextOf(index);
  for (const Json* op : operations) {
    if (op == nullptr) continue;
    RenderedOperation entry;
    entry.operation = op;
    entry.result = renderOperation(*op, context);
    entry.request = toRequestSpec(entry.result.request);
    entry.name = entry.result.request.name;
    out.totalWarnings += entry.result.warnings.size();
    for (const auto& variable : entry.result.missingVariables) {
      // Other scopes stay with their own operation's result. Among `env` variables the first of a
      // name is kept, so `baseUrl` appears once however many operations use it.
      if (variable.scope != "env") continue;
      bool seen = false;
      for (const auto& existing : out.allEnvVars) seen = seen || existing.name == variable.name;
      if (!seen) out.allEnvVars.push_back(variable);
    }
    out.rendered.push_back(std::move(entry));
  }
  return out;
}

// The comparison is exact and case-sensitive. `api_key`, the name used when a scheme gives none,
// matches, but a derived name such as `X_API_Key` does not.
bool isPreselectedVariable(std::string_view name) {
  for (const char* preset : {"baseUrl", "bearerToken", "accessToken", "apiKey", "api_key", "token",
                             "authToken", "authorization"}) {
    if (name == preset) return true;
  }
  return false;
}

// The JSON library finds these overloads by argument type, which is how the vectors assigned in
// the last one are converted. Unset optionals are left out rather than written as null.
void to_json(Json& json, const MissingVariable& variable) {
  json = Json::object();
  json["name"] = variable.name;
  json["source"] = sourceJson(variable.source);
  json["scope"] = variable.scope;
  json["required"] = variable.required;
  if (variable.defaultValue) json["defaultValue"] = *variable.defaultValue;
  if (variable.description) json["description"] = *variable.description;
}

void to_json(Json& json, const RenderWarning& warning) {
  json = Json::object();
  json["code"] = warning.code;
  json["message"] = warning.message;
  if (warning.path) json["path"] = *warning.path;
}

void to_json(Json& json, const RenderResult& result) {
  const auto& r = result.request;
  Json request = Json::object();
  request["name"] = r.name;
  request["method"] = r.method;
  request["url"] = r.url;
  request["headers"] = r.headers;
  request["params"] = r.params;
  request["bodyType"] = r.bodyType;
  request["body"] = r.body;
  request["auth"] = r.auth;
  json = Json::object();
  json["request"] = std::move(request);
  json["missingVariables"] = result.missingVariables;
  json["warnings"] = result.warnings;
}

}  // namespace vorlent::specs

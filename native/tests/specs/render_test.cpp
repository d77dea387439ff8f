/*
 * Pins how one indexed operation, given as JSON, becomes a request with {{name}} placeholders, a
 * list of the variables those placeholders need, and warnings for what could not be carried over
 * as declared. Operations start from op() and are rendered against the servers and security
 * schemes of context(), so a test spells out just the fields it is about. Variable lists are
 * compared in order, with baseUrl at index 0 and the variables under test after it. Two tests go a
 * step further: one into toRequestSpec, the other into renderOperations, which merges the
 * variables and counts the warnings of several operations.
 */
#include <gtest/gtest.h>

#include "model/request.h"
#include "specs/operation_render.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

// Holds a scheme for each branch the authentication test takes, except "ghost", which must stay
// undefined here for the not-found case to work. "Basic" has a capital letter on purpose: it must
// still be taken as basic auth. "bareKey" lacks both name and location, so it exercises the
// fallbacks.
RenderContext context() {
  RenderContext c;
  c.servers = {"https://api.test/v1"};
  c.securitySchemes = Json::parse(R"({
    "jwt":{"type":"http","scheme":"bearer","bearerFormat":"JWT"},
    "basic":{"type":"http","scheme":"Basic"},
    "digest":{"type":"http","scheme":"digest"},
    "key":{"type":"apiKey","name":"X-API-Key","in":"header"},
    "cookieKey":{"type":"apiKey","name":"sid","in":"cookie"},
    "bareKey":{"type":"apiKey"},
    "o":{"type":"oauth2"},"oidc":{"type":"openIdConnect"},"tls":{"type":"mutualTLS"},
    "odd":{"type":"weird"}})");
  return c;
}

// Overwrites whole top-level fields of the default operation and does not merge them:
// {"parameters":[...]} replaces the empty array. The argument must be a JSON object. The default
// path holds {id} without declaring it as a parameter, so no variable for it appears in the
// expected lists.
Json op(const char* extra) {
  Json o = Json::parse(R"({"method":"GET","path":"/users/{id}","parameters":[],"security":[]})");
  Json fields = Json::parse(extra);
  for (auto& [k, v] : fields.items()) o[k] = v;
  return o;
}

// Keeps order and duplicates, so comparing the result with a literal list also proves that no
// variable is listed twice.
std::vector<std::string> names(const std::vector<MissingVariable>& variables) {
  std::vector<std::string> out;
  for (const auto& v : variables) out.push_back(v.name);
  return out;
}

TEST(RenderOperation, PathQueryAndBaseUrl) {
  auto result = renderOperation(op(R"({"parameters":[
      {"name":"limit","in":"query","required":true,"description":"Page size","schema":{"default":20}},
      {"name":"offset","in":"query","required":false}]})"),
                                context());
  // The undeclared {id} stays in single braces as written; just the server part becomes a
  // placeholder.
  EXPECT_EQ(result.request.url, "{{baseUrl}}/users/{id}");
  EXPECT_EQ(result.request.name, "GET /users/{id}");
  // Two query parameters are declared, but the optional "offset" leaves neither a param nor a
  // variable.
  ASSERT_EQ(result.request.params.size(), 1u);
  EXPECT_EQ(result.request.params[0].key, "limit");
  EXPECT_EQ(result.request.params[0].value, "{{limit}}");
  // ASSERT rather than EXPECT, because the indexing below would be undefined on a shorter vector.
  ASSERT_EQ(result.missingVariables.size(), 2u);
  const auto& base = result.missingVariables[0];
  // The server address is carried as the default of an "env" variable, while the URL keeps the
  // placeholder. A query parameter gets scope "request" instead, which later decides whether
  // renderOperations collects it.
  EXPECT_EQ(base, (MissingVariable{"baseUrl",
                                   {"server", "", ""},
                                   "env",
                                   true,
                                   "https://api.test/v1",
                                   "Base URL for the API"}));
  // The schema default is the number 20; the variable holds it as the string "20".
  EXPECT_EQ(result.missingVariables[1],
            (MissingVariable{
                "limit", {"query_param", "param", "limit"}, "request", true, "20", "Page size"}));
  EXPECT_TRUE(result.warnings.empty());
}

// An empty summary counts as none, so the name falls back to method, space and path rather than to
// a blank.
TEST(RenderOperation, NamedBySummaryUnlessItIsMissingOrEmpty) {
  struct Case {
    const char* extra;
    const char* name;
  };
  const Case cases[] = {
      {R"({"summary":"Fetch a user"})", "Fetch a user"},
      {R"({"summary":""})", "GET /users/{id}"},
      {R"({})", "GET /users/{id}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderOperation(op(c.extra), context()).request.name, c.name) << c.extra;
  }
}

// The order of precedence is example, first entry of examples, schema default, first enum value.
// Rows carry lower-ranked sources too, so a swapped order shows: the first offers 7, "x" and 1 and
// must give "7".
TEST(RenderOperation, ParameterDefaultsComeFromExamplesThenSchema) {
  struct Case {
    const char* parameter;
    // No value means the variable has no default at all, which is not the same as an empty one.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"example":7,"examples":{"a":{"value":"x"}},"schema":{"default":1}})", "7"},
      {R"({"examples":{"a":{"value":"x"},"b":{"value":"y"}},"schema":{"default":1}})", "x"},
      {R"({"schema":{"default":true,"enum":["a"]}})", "true"},
      {R"({"schema":{"enum":["asc","desc"]}})", "asc"},
      {R"({"schema":{"type":"string"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    Json parameter = Json::parse(c.parameter);
    parameter["name"] = "p";
    parameter["in"] = "header";
    // Required, so that the parameter yields a variable; the optional query parameter in the first
    // test yields none.
    parameter["required"] = true;
    Json o = op("{}");
    o["parameters"] = Json::array({parameter});
    auto result = renderOperation(o, context());
    // baseUrl plus the parameter itself, hence index 1 below.
    ASSERT_EQ(result.missingVariables.size(), 2u) << c.parameter;
    EXPECT_EQ(result.missingVariables[1].defaultValue, c.expected) << c.parameter;
    EXPECT_EQ(result.missingVariables[1].source.type, "header");
  }
}

// Rows pair a scheme key from context() with the auth type, variables and warnings it must give. A
// digest scheme still becomes a bearer token, under the general name authToken. Schemes that
// cannot be mapped end as "none" with one warning and no variables, so the rest of the request
// still renders. An API key's variable takes the key's name with hyphens turned to underscores,
// X-API-Key giving X_API_Key, or api_key when the scheme has no name.
TEST(RenderOperation, AuthenticationPerSchemeType) {
  struct Case {
    const char* scheme;
    const char* type;
    std::vector<std::string> variables;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"jwt", "bearer", {"bearerToken"}, {}},
      {"basic", "basic", {"username", "password"}, {}},
      {"digest", "bearer", {"authToken"}, {}},
      {"key", "apikey", {"X_API_Key"}, {}},
      {"cookieKey",
       "apikey",
       {"sid"},
       {"API key 'cookieKey' uses cookie — mapped to Cookie header"}},
      {"bareKey", "apikey", {"api_key"}, {}},
      {"o", "bearer", {"accessToken"}, {"OAuth2 scheme 'o' mapped to bearer token"}},
      {"oidc", "bearer", {"accessToken"}, {"OpenID Connect scheme 'oidc' mapped to bearer token"}},
      {"tls", "none", {}, {"Mutual TLS scheme 'tls' not supported, skipping auth"}},
      {"odd", "none", {}, {"Unknown security scheme type 'weird', skipping auth"}},
      {"ghost", "none", {}, {"Security scheme 'ghost' not found, skipping auth"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    Json o = op("{}");
    // The nested braces build an array of one requirement object, for example [{"jwt":[]}].
    o["security"] = Json::array({{{c.scheme, Json::array()}}});
    auto result = renderOperation(o, context());
    EXPECT_EQ(result.request.auth.type, c.type);
    std::vector<std::string> expectedNames = {"baseUrl"};
    expectedNames.insert(expectedNames.end(), c.variables.begin(), c.variables.end());
    EXPECT_EQ(names(result.missingVariables), expectedNames);
    // Starts at 1 to skip baseUrl, whose source is the server. The source of an auth variable
    // names the scheme key, not the header or the variable.
    for (std::size_t i = 1; i < result.missingVariables.size(); ++i) {
      EXPECT_EQ(result.missingVariables[i].scope, "env");
      EXPECT_EQ(result.missingVariables[i].source, (VariableSource{"auth", "scheme", c.scheme}));
    }
    std::vector<std::string> messages;
    for (const auto& w : result.warnings) messages.push_back(w.message);
    EXPECT_EQ(messages, c.warnings);
  }
}

// Follows an API key through both stages. The rendered request has its own "apikey" type, but the
// request spec keeps type "none" and carries the key beside it behind an enabled flag, so code
// that looks at the type alone would miss it.
TEST(RenderOperation, ApiKeyBecomesAnEnabledKeyInTheRequest) {
  Json o = op("{}");
  o["security"] = Json::array({{{"key", Json::array()}}});
  auto result = renderOperation(o, context());
  ASSERT_TRUE(result.request.auth.apiKey.has_value());
  // The header keeps its real name with hyphens; just the variable inside the placeholder uses
  // underscores.
  EXPECT_EQ(*result.request.auth.apiKey,
            (model::ApiKeyAuth{"X-API-Key", "{{X_API_Key}}", "header", {}}));
  auto spec = toRequestSpec(result.request);
  EXPECT_EQ(spec.auth.type, "none");
  EXPECT_EQ(spec.auth.apiKeyEnabled, true);
  EXPECT_EQ(spec.auth.apiKey->value, "{{X_API_Key}}");

  // Basic auth, by contrast, stays a real auth type in the spec and also needs its mode set to
  // "credentials".
  o["security"] = Json::array({{{"basic", Json::array()}}});
  auto basic = toRequestSpec(renderOperation(o, context()).request);
  EXPECT_EQ(basic.auth.type, "basic");
  EXPECT_EQ(basic.auth.basicAuthMode, "credentials");
  EXPECT_EQ(basic.auth.basicAuth->username, "{{username}}");
}

// The optional "theme" is left out of the header value yet still counted in the warning, hence 2
// with a single pair in the value. The Cookie header comes after the declared headers, and
// "session" follows "X-Req" in the variables although it is declared first. A parameter's variable
// keeps its hyphens, unlike an API key's.
TEST(RenderOperation, CookieParametersBecomeOneHeader) {
  auto result = renderOperation(op(R"({"parameters":[
      {"name":"session","in":"cookie","required":true},
      {"name":"theme","in":"cookie"},
      {"name":"X-Req","in":"header","required":true}]})"),
                                context());
  ASSERT_EQ(result.request.headers.size(), 2u);
  EXPECT_EQ(result.request.headers[0].key, "X-Req");
  EXPECT_EQ(result.request.headers[1].key, "Cookie");
  EXPECT_EQ(result.request.headers[1].value, "session={{session}}");
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].code, "COOKIE_PARAM_AS_HEADER");
  EXPECT_EQ(result.warnings[0].message, "2 cookie parameters mapped to Cookie header");
  EXPECT_EQ(names(result.missingVariables),
            (std::vector<std::string>{"baseUrl", "X-Req", "session"}));
}

// Bodies are built from required properties alone, and a schema with properties but no type is
// still treated as an object. Nested names join with underscores and array elements add their
// index, so the id in the first element of items becomes items_0_id. An enum's first value is
// written out directly and needs no variable.
TEST(RenderOperation, JsonBodiesFromSchemas) {
  struct Case {
    const char* name;
    const char* schema;
    Json body;
    std::vector<std::string> variables;
  };
  const Case cases[] = {
      {"required only",
       R"({"type":"object","required":["name"],"properties":{"name":{"type":"string"},"nickname":{"type":"string"}}})",
       {{"name", "{{name}}"}},
       {"name"}},
      {"enum takes its first value",
       R"({"required":["status"],"properties":{"status":{"type":"string","enum":["available","sold"]}}})",
       {{"status", "available"}},
       {}},
      {"array of objects",
       R"({"type":"object","required":["items"],"properties":{"items":{"type":"array","items":{
          "type":"object","required":["id"],"properties":{"id":{"type":"integer"}}}}}})",
       {{"items", Json::array({{{"id", "{{items_0_id}}"}}})}},
       {"items_0_id"}},
      {"deeper than four levels is dropped",
       R"({"required":["a"],"properties":{"a":{"required":["b"],"properties":{"b":{"required":["c"],
          "properties":{"c":{"required":["d"],"properties":{"d":{"required":["e","f"],"properties":{
          "e":{"type":"string"},"f":{"type":"object"}}}}}}}}}}})",
       {{"a", {{"b", {{"c", {{"d", Json::object()}}}}}}}},
       {}},
      {"local reference placeholder", R"({"$ref":"#/components/schemas/Pet"})", "{{Pet}}", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json o = op("{}");
    o["method"] = "POST";
    // Spells {"content":{"application/json":{"schema":...}}}; the doubled braces make objects
    // rather than arrays.
    o["requestBody"] = {{"content", {{"application/json", {{"schema", Json::parse(c.schema)}}}}}};
    auto result = renderOperation(o, context());
    EXPECT_EQ(result.request.bodyType, "json");
    // Compared as parsed JSON, so whitespace and key order in the generated text do not matter.
    EXPECT_EQ(Json::parse(result.request.body.json), c.body);
    EXPECT_EQ(result.request.headers.at(0).key, "Content-Type");
    EXPECT_EQ(result.request.headers.at(0).value, "application/json");
    std::vector<std::string> expected = {"baseUrl"};
    expected.insert(expected.end(), c.variables.begin(), c.variables.end());
    EXPECT_EQ(names(result.missingVariables), expected);
    for (std::size_t i = 1; i < result.missingVariables.size(); ++i) {
      EXPECT_EQ(result.missingVariables[i].source.type, "body_field");
    }
  }
}

TEST(RenderOperation, OtherBodyKinds) {
  auto body = [](const char* content) {
    Json o = op("{}");
    o["requestBody"] = {{"content", Json::parse(content)}};
    return renderOperation(o, context());
  };
  // With two types that have no builder of their own, one is taken and also sets the Content-Type
  // header; the whole body becomes a single placeholder.
  auto xml = body(R"({"application/xml":{},"text/plain":{}})");
  EXPECT_EQ(xml.request.bodyType, "raw");
  EXPECT_EQ(xml.request.body.raw, "{{requestBody}}");
  EXPECT_EQ(xml.request.headers.at(0).value, "application/xml");
  ASSERT_EQ(xml.warnings.size(), 1u);
  EXPECT_EQ(xml.warnings[0].code, "EXAMPLE_FALLBACK");
  EXPECT_EQ(xml.warnings[0].message, "Using 'application/xml' as raw body");

  auto form = body(R"({"multipart/form-data":{"schema":{"required":["file"],
      "properties":{"file":{"type":"string"},"note":{"type":"string"}}}}})");
  // Unlike JSON bodies, forms keep optional fields as disabled rows, so "note" is listed but
  // switched off. Its variable sits at index 2, after baseUrl and file, and is marked as not
  // required.
  EXPECT_EQ(form.request.bodyType, "form-data");
  ASSERT_EQ(form.request.body.formData.size(), 2u);
  EXPECT_EQ(form.request.body.formData[0].value, "{{file}}");
  EXPECT_EQ(form.request.body.formData[0].enabled, true);
  EXPECT_EQ(form.request.body.formData[1].enabled, false);
  EXPECT_EQ(form.missingVariables.at(2).required, false);

  // A form without a schema keeps its body type and simply has no rows.
  auto encoded = body(R"({"application/x-www-form-urlencoded":{}})");
  EXPECT_EQ(encoded.request.bodyType, "x-www-form-urlencoded");
  EXPECT_TRUE(encoded.request.body.urlencoded.empty());

  EXPECT_EQ(body("{}").request.bodyType, "none");
  // An external reference is not fetched. Its last path segment still names the placeholder, and
  // the warning tells the user why the body is not filled in.
  auto external = body(R"({"application/json":{"schema":{"$ref":"https://x.test/s.json#/Pet"}}})");
  ASSERT_EQ(external.warnings.size(), 1u);
  EXPECT_EQ(external.warnings[0].code, "EXTERNAL_REF_UNSUPPORTED");
  EXPECT_EQ(Json::parse(external.request.body.json), "{{Pet}}");
}

// Operations a and c share the jwt scheme, yet bearerToken is listed once, at its first
// appearance. The query variable q has request scope and stays out of the environment list.
TEST(RenderOperations, CollectsEnvironmentVariablesOnce) {
  // Servers are objects with a url here, as in a stored index, whereas RenderContext holds plain
  // strings.
  Json index = {{"servers", Json::array({{{"url", "https://a.test"}}})},
                {"securitySchemes", context().securitySchemes}};
  Json a = op(R"({"summary":"First","security":[{"jwt":[]}]})");
  Json b =
      op(R"({"security":[{"o":[]}],"parameters":[{"name":"q","in":"query","required":true}]})");
  Json c = op(R"({"security":[{"jwt":[]}]})");
  auto rendered = renderOperations({&a, &b, &c}, index);
  ASSERT_EQ(rendered.rendered.size(), 3u);
  EXPECT_EQ(rendered.rendered[0].name, "First");
  EXPECT_EQ(rendered.rendered[0].request.method, "GET");
  EXPECT_FALSE(rendered.rendered[0].request.id.empty());
  EXPECT_EQ(names(rendered.allEnvVars),
            (std::vector<std::string>{"baseUrl", "bearerToken", "accessToken"}));
  EXPECT_EQ(rendered.allEnvVars[0].defaultValue, "https://a.test");
  // The one warning comes from b, whose OAuth2 scheme is mapped to a bearer token.
  EXPECT_EQ(rendered.totalWarnings, 1u);
  EXPECT_TRUE(isPreselectedVariable("bearerToken"));
  EXPECT_FALSE(isPreselectedVariable("q"));
}

}  // namespace
}  // namespace vorlent::specs

/*
 * Pins down how {{name}} placeholders are found, reported and filled in, first in plain text and
 * then across a whole request. Environments and requests are parsed from JSON literals, joined
 * with optional secret values in a VariableScope, and handed to the engine functions. Finding
 * unresolved names and resolving them cover different sets of fields, and the large kEveryField
 * request is run through both to show where they differ. The later tests deal with URL repair,
 * JSON bodies and the validated variant that refuses to resolve while names are still open.
 */
#include "engine/variables.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vorlent::engine {
namespace {

using model::ordered_json;

model::Environment environmentFrom(const char* json) {
  auto environment = model::parseEnvironment(ordered_json::parse(json));
  // EXPECT is used because ASSERT needs a void function. A broken literal therefore marks the test
  // failed, and the empty fallback lets it run on without reading a missing value.
  EXPECT_TRUE(environment.ok()) << environment.message();
  return environment.ok() ? environment.value() : model::Environment{};
}

model::RequestSpec requestFrom(const std::string& json) {
  auto request = model::parseRequestSpec(ordered_json::parse(json));
  EXPECT_TRUE(request.ok()) << request.message();
  return request.ok() ? request.value() : model::RequestSpec{};
}

// A plain environment with the values the rules are sensitive to.
const model::Environment& plainEnvironment() {
  // Built once on first use and kept until the program ends, so tests can pass its address around
  // freely.
  static const model::Environment environment = environmentFrom(R"({
    "id": "env-1", "name": "Staging",
    "variables": {
      "baseUrl": "https://api.example.com",
      "host": "https://h.example.com",
      "plainHost": "h.example.com",
      "empty": "",
      "id": "7",
      "user": "say \"hi\" \\ bye",
      "loop": "{{baseUrl}}",
      "token": "t0k",
      "$timestamp": "1700000000"
    }})");
  return environment;
}

TEST(EngineVariables, PlaceholdersAreFoundInOrderWithRepeats) {
  const struct {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"no placeholders", {}},
      {"{{a}}/{{ b }}/{{a}}", {"a", "b", "a"}},
      {"{{ inner space }}", {"inner space"}},
      {"{{{a}}}", {"a"}},          // the innermost pair
      {"{{a{{b}}", {"b"}},         // a brace ends the first attempt
      {"{{}} {{a} {a}}", {}},      // empty or half-closed
      {"{{\tname\n}}", {"name"}},  // trimmed like any white space
      {"{{Name}}{{name}}", {"Name", "name"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(extractVariableNames(c.text), c.names);
  }
}

// A defined but empty variable is replaced by nothing, while an undefined one keeps its
// placeholder exactly as written, inner spaces included. In "{{{id}}}" the inner pair is replaced
// and the outer braces remain, giving "{7}".
TEST(EngineVariables, SubstitutionFillsDefinedNamesOnly) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"{{ baseUrl }}/users", "https://api.example.com/users"},
      {"a{{empty}}b", "ab"},
      {"{{missing}} and {{ missing }}", "{{missing}} and {{ missing }}"},
      {"{{BaseUrl}}", "{{BaseUrl}}"},  // names are case-sensitive
      {"{{{id}}}", "{7}"},
      {"{{loop}}", "{{baseUrl}}"},  // a value is not scanned again
      {"{{$timestamp}}", "1700000000"},
      {"{{id}}{{id}}", "77"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(substituteVariables(c.text, &plainEnvironment()), c.expected);
  }
  // A null environment is valid input and behaves as if no name were defined.
  EXPECT_EQ(substituteVariables("{{baseUrl}}", nullptr), "{{baseUrl}}");
}

TEST(EngineVariables, MissingNamesAreTheUndefinedOnes) {
  // An empty value counts as defined, so "empty" is not reported, and "nope" is listed once per
  // occurrence.
  EXPECT_EQ(findMissingVariables("{{empty}}{{nope}}{{id}}{{nope}}", &plainEnvironment()),
            (std::vector<std::string>{"nope", "nope"}));
  EXPECT_EQ(findMissingVariables("{{a}}{{b}}", nullptr), (std::vector<std::string>{"a", "b"}));
  // The "variables" key may be left out of an environment altogether.
  const model::Environment noVariables = environmentFrom(R"({"id":"e","name":"E"})");
  EXPECT_EQ(findMissingVariables("{{a}}", &noVariables), std::vector<std::string>{"a"});
}

TEST(EngineVariables, SecretValuesComeFromTheRuntimeStore) {
  const model::Environment environment = environmentFrom(R"({
    "id": "env-9", "name": "Prod",
    "variables": {
      "token": {"value": "", "type": "secret"},
      "legacy": {"value": "kept", "type": "secret"},
      "unset": {"value": "", "type": "secret"},
      "host": {"value": "h", "type": "config"}
    }})");
  store::SecretRuntimeState runtime;
  // Each entry probes one rule. "token" is empty in the environment, so the runtime value fills
  // it; "legacy" has its own value, which wins over "other"; "unset" is stored under another
  // environment's id and stays empty; "host" is not of type secret, so its runtime entry is
  // ignored.
  runtime.secrets = {{store::secretKey("env-9", "token"), "s3cr3t"},
                     {store::secretKey("env-9", "legacy"), "other"},
                     {store::secretKey("env-1", "unset"), "of another environment"},
                     {store::secretKey("env-9", "host"), "not a secret"}};
  const SecretValues secrets = secretValuesFrom(runtime);
  // The scope takes both objects by address, so they have to outlive it.
  const VariableScope scope{&environment, &secrets};

  EXPECT_EQ(substituteVariables("{{token}}|{{legacy}}|{{unset}}|{{host}}", scope),
            "s3cr3t|kept||h");
  EXPECT_EQ(substituteVariables("{{token}}", &environment), "")
      << "without the runtime values a secret is defined but empty";
  VariableScope withheld = scope;
  // Withholding covers a secret whichever side its value comes from: "token" from the runtime
  // store and "legacy" from the environment itself.
  withheld.withholdSecrets = true;
  EXPECT_EQ(substituteVariables("{{token}}|{{ legacy }}|{{unset}}|{{host}}", withheld),
            "{{token}}|{{ legacy }}||h")
      << "secrets with a value stay as written; an empty one still fills in nothing";
  // Names are chosen by type and not by value, so "unset" is listed although nothing supplies a
  // value for it.
  EXPECT_EQ(getSecretVariableNames(&environment),
            (std::set<std::string>{"legacy", "token", "unset"}));
  EXPECT_TRUE(getSecretVariableNames(nullptr).empty());
  EXPECT_TRUE(getSecretVariableNames(&plainEnvironment()).empty());

  // A secret after a plain first value is still substituted, so it still has to be known.
  const model::Environment mixed = environmentFrom(
      R"({"id":"m","name":"M","variables":{"a":"1","key":{"value":"","type":"secret"}}})");
  EXPECT_EQ(getSecretVariableNames(&mixed), std::set<std::string>{"key"});
}

// Most fields carry a placeholder name of their own, so a report or a filled-in value shows which
// field it came from. The selected body is JSON and the selected auth is basic, which leaves the
// raw body and the bearer token as unselected fields. The "{id}" in the URL has single braces and
// is no placeholder.
const char* const kEveryField = R"({
  "method": "POST",
  "url": "{{base}}/users/{id}",
  "headers": [
    {"key": "X-On", "value": "{{a}}", "enabled": true},
    {"key": "{{hk}}", "value": "{{token}}", "enabled": false}
  ],
  "params": [{"key": "q", "value": "{{q}}", "enabled": true}, {"key": "flag", "value": null}],
  "pathParams": [{"key": "id", "value": "{{id}}", "enabled": true}],
  "bodyType": "json",
  "body": {
    "json": "{\"ts\": \"{{$timestamp}}\"}",
    "raw": "{{rawOnly}}",
    "formData": [{"key": "f", "value": "{{missing}}", "type": "text"}],
    "urlencoded": [{"key": "u", "value": "{{missing}}"}],
    "binaryPath": "/tmp/{{id}}.bin"
  },
  "auth": {
    "type": "basic", "basicAuthMode": "encoded",
    "basicAuth": {"username": "{{user}}", "password": "{{pass}}"},
    "basicAuthToken": "{{encoded}}",
    "bearerToken": "{{bearerUnused}}",
    "apiKeyEnabled": true, "apiKey": {"key": "{{keyName}}", "value": "{{keyValue}}", "in": "query"}
  }
})";

TEST(EngineVariables, UnresolvedPlaceholdersCarryTheirLocation) {
  const model::RequestSpec request = requestFrom(kEveryField);
  // The comparison is ordered: URL, headers, query parameters, body, then auth, with a row's key
  // before its value. Row numbers in the locations start at 1.
  const std::vector<UnresolvedVariable> expected = {
      {"base", "URL"},
      {"a", "Header #1 value"},
      {"hk", "Header #2 key"},  // disabled rows are examined too
      {"token", "Header #2 value"},
      {"q", "Query Param #1 value"},
      {"$timestamp", "JSON Body"},
      {"user", "Basic Auth Username"},  // whatever the Basic input mode
      {"pass", "Basic Auth Password"},
      {"keyName", "API Key Name"},
      {"keyValue", "API Key Value"},
  };
  EXPECT_EQ(findUnresolvedVariables(request, nullptr), expected)
      << "form-data, URL-encoded, the encoded Basic token and path parameters are not examined";

  // Four of the ten names are now defined, "a" with an empty value, which is enough to drop it
  // from the report. The other six keep their order.
  const model::Environment partial = environmentFrom(
      R"({"id":"e","name":"E","variables":{"base":"b","a":"","user":"u","keyName":"k"}})");
  const std::vector<UnresolvedVariable> remaining = {
      {"hk", "Header #2 key"},     {"token", "Header #2 value"},    {"q", "Query Param #1 value"},
      {"$timestamp", "JSON Body"}, {"pass", "Basic Auth Password"}, {"keyValue", "API Key Value"},
  };
  EXPECT_EQ(findUnresolvedVariables(request, &partial), remaining);
}

// Fields left out of a patch add nothing to the report. Unselected bodies and auth types are
// skipped, as are a disabled API key and the OAuth2 token type.
TEST(EngineVariables, OnlyTheSelectedBodyAndAuthAreExamined) {
  const struct {
    const char* patch;
    std::vector<UnresolvedVariable> expected;
  } cases[] = {
      {R"({"bodyType":"raw","body":{"raw":"{{r}}","json":"{{j}}"}})", {{"r", "Raw Body"}}},
      {R"({"bodyType":"none","body":{"raw":"{{r}}","json":"{{j}}"}})", {}},
      {R"({"auth":{"type":"bearer","bearerToken":"{{t}}","oauth2":{"accessToken":"{{o}}"}}})",
       {{"t", "Bearer Token"}}},
      {R"({"auth":{"type":"oauth2","oauth2":{"accessToken":"{{o}}","tokenType":"{{tt}}"}}})",
       {{"o", "OAuth2 Access Token"}}},
      {R"({"auth":{"type":"none","apiKeyEnabled":false,"apiKey":{"key":"{{k}}","value":"v"}}})",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    EXPECT_EQ(findUnresolvedVariables(requestFrom(c.patch), nullptr), c.expected);
  }
}

TEST(EngineVariables, ResolutionFillsEveryListedField) {
  // Names in fields that must stay untouched, such as "rawOnly", "bearerUnused" and "id", are
  // defined here too. A placeholder that survives was thus skipped by rule, not for lack of a
  // value.
  const model::Environment environment = environmentFrom(R"({"id":"e","name":"E","variables":{
    "base": "https://b.example", "a": "A", "hk": "X-Key", "token": "T", "q": "Q", "id": "42",
    "$timestamp": "99", "rawOnly": "R", "missing": "M", "user": "U", "pass": "P",
    "encoded": "ENC", "bearerUnused": "B", "keyName": "KN", "keyValue": "KV"}})");
  const model::RequestSpec request = requestFrom(kEveryField);
  const model::RequestSpec resolved = resolveRequestVariables(request, VariableScope{&environment});

  EXPECT_EQ(resolved.url, "https://b.example/users/{id}");
  EXPECT_EQ(resolved.headers[1].key, "X-Key");
  // Disabled rows are filled in like enabled ones and keep their flag.
  EXPECT_EQ(resolved.headers[1].value, "T");
  EXPECT_EQ(resolved.headers[1].enabled, false);
  EXPECT_EQ(resolved.params[0].value, "Q");
  EXPECT_EQ(resolved.params[1].value, std::nullopt) << "a flag stays a flag";
  EXPECT_EQ(resolved.pathParams, request.pathParams) << "path parameters are used literally";
  // Filling in a value inside a JSON body writes the document anew with two-space indentation, so
  // the one-line input comes back on three lines.
  EXPECT_EQ(resolved.body.json, "{\n  \"ts\": \"99\"\n}");
  EXPECT_EQ(resolved.body.raw, "{{rawOnly}}") << "only the selected text body";
  // Form-data and URL-encoded rows are filled although the JSON body is selected, unlike the raw
  // text above. The unresolved check does not look at these rows, so a name missing there is not
  // reported.
  EXPECT_EQ(resolved.body.formData[0].value, "M");
  EXPECT_EQ(resolved.body.urlencoded[0].value, "M");
  EXPECT_EQ(resolved.body.binaryPath, "/tmp/{{id}}.bin");
  EXPECT_EQ(resolved.auth.basicAuth->username, "U");
  EXPECT_EQ(resolved.auth.basicAuth->password, "P");
  // The encoded token and the username and password pair are both filled, whichever Basic input
  // mode is set.
  EXPECT_EQ(resolved.auth.basicAuthToken, "ENC");
  EXPECT_EQ(resolved.auth.bearerToken, "{{bearerUnused}}") << "not the selected type";
  EXPECT_EQ(resolved.auth.apiKey->key, "KN");
  EXPECT_EQ(resolved.auth.apiKey->value, "KV");
  EXPECT_EQ(resolved.auth.apiKey->in, "query");

  EXPECT_EQ(resolveRequestVariables(request, VariableScope{}), request)
      << "without an environment nothing changes, not even the JSON layout";
}

TEST(EngineVariables, FileRowsAndTokenTypesStayLiteral) {
  const model::Environment environment =
      environmentFrom(R"({"id":"e","name":"E","variables":{"p":"/x","t":"T","k":"K"}})");
  // In a file row the key is still filled in, but the value stays as written. The OAuth2 access
  // token is filled while its token type is not, even though both use the same defined name.
  const model::RequestSpec resolved = resolveRequestVariables(requestFrom(R"({
    "body": {"formData": [{"key": "{{k}}", "value": "{{p}}", "type": "file", "fileName": "a"}]},
    "auth": {"type": "oauth2", "oauth2": {"accessToken": "{{t}}", "tokenType": "{{t}}"},
             "apiKeyEnabled": false, "apiKey": {"key": "{{k}}", "value": "{{k}}"}}})"),
                                                              VariableScope{&environment});
  EXPECT_EQ(resolved.body.formData[0].key, "K");
  EXPECT_EQ(resolved.body.formData[0].value, "{{p}}");
  EXPECT_EQ(resolved.auth.oauth2->accessToken, "T");
  EXPECT_EQ(resolved.auth.oauth2->tokenType, "{{t}}");
  EXPECT_EQ(resolved.auth.apiKey->key, "{{k}}") << "a disabled API key is left alone";
}

TEST(EngineVariables, DoubledSchemeIsRepairedAtTheStart) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"https://{{host}}/a", "https://h.example.com/a"},
      {"http://{{host}}/a", "https://h.example.com/a"},
      {"https://{{plainHost}}/a", "https://h.example.com/a"},
      {"{{host}}/r?next=https://{{host}}",
       "https://h.example.com/r?next=https://https://h.example.com"},
      {"http://{{loop}}", "http://{{baseUrl}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    model::RequestSpec request;
    request.url = c.url;
    EXPECT_EQ(resolveRequestVariables(request, VariableScope{&plainEnvironment()}).url, c.expected);
  }
  // The repair does not depend on a substitution: a URL typed with two schemes also keeps the
  // inner one.
  model::RequestSpec http;
  http.url = "https://http://x";
  EXPECT_EQ(resolveRequestVariables(http, VariableScope{&plainEnvironment()}).url, "http://x");
}

// A body that parses as JSON has its string values filled one by one and is written out again,
// which escapes quotes and backslashes in the values. A body that does not parse, such as one with
// a bare {{id}} as a number, is substituted as plain text. Object keys are never filled in, so a
// body whose only known placeholder is a key counts as unchanged and keeps its layout.
TEST(EngineVariables, JsonBodiesAreWalkedOrSubstitutedAsText) {
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      // Not JSON until substituted: plain text, layout kept.
      {R"({"id": {{id}}})", R"({"id": 7})"},
      // Strings at any depth; keys, numbers, booleans and null untouched; escapes by the writer.
      {R"({"name":"{{user}}","n":1})",
       "{\n  \"name\": \"say \\\"hi\\\" \\\\ bye\",\n  \"n\": 1\n}"},
      {R"({"{{id}}":["{{id}}",{"x":"{{missing}}"},true,null]})",
       "{\n  \"{{id}}\": [\n    \"7\",\n    {\n      \"x\": \"{{missing}}\"\n    },\n    true,\n"
       "    null\n  ]\n}"},
      // Nothing filled in: sent as written, layout and all.
      {R"({"a":[]})", R"({"a":[]})"},
      {"{\"x\":1,\n\t\"y\" : [ 1.50, \"z\" ]}", "{\"x\":1,\n\t\"y\" : [ 1.50, \"z\" ]}"},
      {R"({"{{id}}": 1})", R"({"{{id}}": 1})"},
      {R"({"x": "{{unknown}}"})", R"({"x": "{{unknown}}"})"},
      {R"("{{id}}")", R"("7")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    model::RequestSpec request;
    request.bodyType = "json";
    request.body.json = c.body;
    EXPECT_EQ(resolveRequestVariables(request, VariableScope{&plainEnvironment()}).body.json,
              c.expected);
  }
}

TEST(EngineVariables, HostileJsonBodiesFallBackToText) {
  const model::Environment environment =
      environmentFrom(R"({"id":"e","name":"E","variables":{"v":"x"}})");
  model::RequestSpec request;
  request.bodyType = "json";
  // Deep enough to exhaust the stack of a recursive walk or writer.
  request.body.json = std::string(200000, '[') + "\"{{v}}\"" + std::string(200000, ']');
  // The result has no added indentation, which shows that the body went through plain text
  // substitution and not through the JSON writer.
  const std::string resolved =
      resolveRequestVariables(request, VariableScope{&environment}).body.json;
  EXPECT_EQ(resolved, std::string(200000, '[') + "\"x\"" + std::string(200000, ']'));

  // A value that is not UTF-8 cannot stop the body from being written.
  model::Environment binary = environment;
  // Set directly on a copy, because the JSON parser rejects a lone 0xFF byte and such a value
  // could not come from a literal. The writer puts U+FFFD in its place, the bytes EF BF BD
  // expected below.
  binary.variables.set("v", std::string("\xff"));
  request.body.json = R"({"a":"{{v}}"})";
  EXPECT_EQ(resolveRequestVariables(request, VariableScope{&binary}).body.json,
            "{\n  \"a\": \"\xEF\xBF\xBD\"\n}");
}

TEST(EngineVariables, ValidationRefusesWithTheListOfPlaceholders) {
  model::RequestSpec request;
  request.url = "{{base}}/x";
  // The spaces inside the braces are deliberate: messages quote the trimmed name, so this one is
  // reported as {{token}}.
  request.headers.push_back({"Authorization", std::string("{{ token }}"), true, {}});

  // The plain environment defines "token" but not "base", so the message lists one placeholder and
  // ends with the environment's name.
  const auto withEnvironment =
      resolveRequestVariablesValidated(request, VariableScope{&plainEnvironment()});
  ASSERT_FALSE(withEnvironment.ok());
  EXPECT_EQ(withEnvironment.message(),
            "Unresolved environment variables: {{base}} in URL. \"Staging\".");
  EXPECT_EQ(withEnvironment.error().code, "UNRESOLVED_VARIABLES");

  // With an empty scope both names are open, and the message says that no environment is selected
  // in place of a name.
  const auto without = resolveRequestVariablesValidated(request, VariableScope{});
  ASSERT_FALSE(without.ok());
  EXPECT_EQ(without.message(),
            "Unresolved environment variables: {{base}} in URL, {{token}} in Header #1 value. "
            "No environment selected.");

  // Once both names are defined, the call succeeds and returns the resolved request.
  request.url = "{{baseUrl}}/x";
  const auto resolved =
      resolveRequestVariablesValidated(request, VariableScope{&plainEnvironment()});
  ASSERT_TRUE(resolved.ok()) << resolved.message();
  EXPECT_EQ(resolved->url, "https://api.example.com/x");
  EXPECT_EQ(resolved->headers[0].value, "t0k");
}

}  // namespace
}  // namespace vorlent::engine

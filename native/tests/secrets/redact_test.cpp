#include "secrets/redact.h"

#include <gtest/gtest.h>

namespace vorlent::secrets {
namespace {

TEST(Redact, Forms) {
  const struct {
    const char* value;
    const char* masked;
  } masks[] = {
      {"abcdefghij", "abc****hij"},
      {"abcdef", "******"},
      {"abcdefg", "abc*efg"},
      {"", ""},
      {"ab", "**"},
      {"abcdefghijklmnopqrstuvwxyz", "abc****xyz"},
      {"ééééééé", "ééé*ééé"},  // whole characters are kept, never half a sequence
  };
  for (const auto& m : masks) {
    SCOPED_TRACE(m.value);
    EXPECT_EQ(maskValue(m.value), m.masked);
  }
  EXPECT_EQ(displayForm(), "[REDACTED]");
  EXPECT_EQ(displayForm("Bearer"), "[REDACTED: Bearer]");
  EXPECT_EQ(placeholderForm("X"), "{{X}}");
}

TEST(Redact, PlaceholderNames) {
  const struct {
    const char* key;
    const char* prefix;
    const char* name;
  } cases[] = {
      {"Authorization", "", "AUTHORIZATION"}, {"x-api-key", "", "X_API_KEY"},
      {"--weird..key__", "", "WEIRD_KEY"},    {"clé", "", "CL"},
      {"token", "HEADER", "HEADER_TOKEN"},    {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(placeholderName(c.key, c.prefix), c.name);
  }
}

TEST(Redact, HeaderRowsInEachForm) {
  const std::vector<GuardRow> rows{{"Authorization", "Bearer abcdefghij", false},
                                   {"X-Trace", "ghp_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},
                                   {"Accept", "text/html", true},
                                   {"X-Api-Key", "{{key}}", true},
                                   {"Cookie", "", true}};
  const struct {
    RedactionFormat format;
    std::string prefix;
    std::string first;
    std::string second;
  } cases[] = {
      {RedactionFormat::Placeholder, "", "{{AUTHORIZATION}}", "{{X_TRACE}}"},
      {RedactionFormat::Placeholder, "H", "{{H_AUTHORIZATION}}", "{{H_X_TRACE}}"},
      {RedactionFormat::Masked, "", "Bea****hij", "ghp****aaa"},
      {RedactionFormat::Display, "", "[REDACTED: Authorization]", "[REDACTED: GitHub PAT]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const auto out = redactHeaders(rows, RowRedaction{c.format, c.prefix, {}});
    ASSERT_EQ(out.payload.size(), rows.size());
    EXPECT_EQ(out.payload[0], (GuardRow{"Authorization", c.first, false})) << "a disabled row too";
    EXPECT_EQ(out.payload[1].value, c.second);
    EXPECT_EQ(out.payload[2], rows[2]);
    EXPECT_EQ(out.payload[3], rows[3]);
    EXPECT_EQ(out.payload[4], rows[4]);
    ASSERT_EQ(out.report.count(), 2U);
    EXPECT_EQ(out.report.items[0], (RedactionItem{"HEADER", "Authorization", c.first, "SECRET"}));
  }
}

TEST(Redact, ParameterRowsUseNoHint) {
  const std::vector<GuardRow> rows{{"api_key", "abc", true}, {"q", "abc", true}};
  auto out = redactParameters(rows, RowRedaction{RedactionFormat::Display, "IGNORED", {}});
  EXPECT_EQ(out.payload[0].value, "[REDACTED]");
  EXPECT_EQ(out.payload[1].value, "abc");
  EXPECT_EQ(out.report.items,
            (std::vector<RedactionItem>{{"QUERY_PARAM", "api_key", "[REDACTED]"}}));
  out = redactParameters(rows, RowRedaction{RedactionFormat::Placeholder, "IGNORED", {}});
  EXPECT_EQ(out.payload[0].value, "{{API_KEY}}") << "no prefix for parameters";
}

TEST(Redact, AuthFieldsWhateverTheType) {
  model::AuthConfig auth;
  auth.type = "none";
  auth.bearerToken = "tok";
  auth.basicAuthToken = "{{basic}}";
  auth.basicAuth = model::BasicAuth{"ann", "pw", {}};
  auth.apiKey = model::ApiKeyAuth{"X-Key", "abcdefgh", "header", {}};
  auth.oauth2 = model::OAuth2Auth{"", "Bearer", {}};

  const auto out = redactAuth(auth, RedactionFormat::Placeholder);
  EXPECT_EQ(out.payload.bearerToken, "{{BEARER_TOKEN}}");
  EXPECT_EQ(out.payload.basicAuthToken, "{{basic}}") << "references stay";
  EXPECT_EQ(out.payload.basicAuth->username, "ann") << "user names are never replaced";
  EXPECT_EQ(out.payload.basicAuth->password, "{{BASIC_PASSWORD}}");
  EXPECT_EQ(out.payload.apiKey->value, "{{API_KEY}}");
  EXPECT_EQ(out.payload.oauth2->accessToken, "");
  EXPECT_EQ(out.payload.type, "none");
  EXPECT_EQ(out.report.items,
            (std::vector<RedactionItem>{{"AUTH_CONFIG", "bearerToken", "{{BEARER_TOKEN}}"},
                                        {"AUTH_CONFIG", "basicAuth.password", "{{BASIC_PASSWORD}}"},
                                        {"AUTH_CONFIG", "apiKey.value", "{{API_KEY}}"}}));

  EXPECT_EQ(redactAuth(auth, RedactionFormat::Masked).payload.apiKey->value, "abc**fgh");
  EXPECT_EQ(redactAuth(auth, RedactionFormat::Display).payload.bearerToken, "[REDACTED]");
  EXPECT_EQ(redactAuth(model::AuthConfig{}).report.count(), 0U);
}

TEST(Redact, RequestLeavesUrlAndBodyAndInput) {
  GuardRequest request;
  request.url = "http://h/?token=abc";
  request.body = R"({"password": "p"})";
  request.headers = {{"Authorization", "Basic xyz", true}};
  request.params = {{"token", "abc", true}};
  model::AuthConfig auth;
  auth.type = "bearer";
  auth.bearerToken = "abc";
  request.auth = auth;
  const GuardRequest before = request;

  const auto out = redactRequest(request);
  EXPECT_EQ(request, before);
  EXPECT_EQ(out.payload.url, request.url);
  EXPECT_EQ(out.payload.body, request.body);
  EXPECT_EQ(out.payload.headers[0].value, "{{AUTHORIZATION}}");
  EXPECT_EQ(out.payload.params[0].value, "{{TOKEN}}");
  EXPECT_EQ(out.payload.auth->bearerToken, "{{BEARER_TOKEN}}");
  EXPECT_EQ(summarise(out.report),
            (std::vector<std::string>{"1 sensitive header(s)", "1 sensitive query param(s)",
                                      "1 auth credential(s)"}));
}

TEST(Redact, EnvironmentVariables) {
  model::Environment environment{"e1", "Dev", {}, {}};
  model::setTypedVariable(environment.variables, "API_TOKEN", "tok12345", "config", "auto");
  model::setTypedVariable(environment.variables, "HIDDEN", "x", "secret", "auto");
  model::setTypedVariable(environment.variables, "host", "api.example.com", "config", "auto");
  model::setTypedVariable(environment.variables, "PUBLIC_KEY", "abc", "config", "auto");
  model::setTypedVariable(environment.variables, "raw", "sk_live_abcdef", "config", "auto");

  const struct {
    RedactionFormat format;
    const char* token;
    const char* raw;
  } cases[] = {
      {RedactionFormat::Placeholder, "{{API_TOKEN}}", "{{raw}}"},
      {RedactionFormat::Masked, "tok**345", "sk_****def"},
      {RedactionFormat::Display, "[REDACTED]", "[REDACTED]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const auto out = redactEnvironment(environment, c.format);
    EXPECT_EQ(out.payload.id, "e1");
    EXPECT_EQ(out.payload.variables, (model::Variables{{"API_TOKEN", std::string(c.token)},
                                                       {"HIDDEN", std::string()},
                                                       {"host", std::string("api.example.com")},
                                                       {"PUBLIC_KEY", std::string("abc")},
                                                       {"raw", std::string(c.raw)}}))
        << "flattened to text; a secret's empty value stays empty";
    EXPECT_EQ(summarise(out.report), (std::vector<std::string>{"2 secret variable(s)"}));
  }
}

TEST(Redact, SummaryOrderAndUrlItemsLeftOut) {
  RedactionReport report;
  for (const char* location : {"ENV_VARIABLE", "BODY", "URL_PATH", "BODY", "HEADER"}) {
    report.items.push_back({location, "p", "r"});
  }
  EXPECT_EQ(summarise(report),
            (std::vector<std::string>{"1 sensitive header(s)", "2 sensitive value(s) in body",
                                      "1 secret variable(s)"}));
  EXPECT_TRUE(summarise(RedactionReport{}).empty());
}

}  // namespace
}  // namespace vorlent::secrets

#include "secrets/export_check.h"

#include <gtest/gtest.h>

#include "secrets/patterns.h"

namespace vorlent::secrets {
namespace {

model::KeyValueRow row(const char* key, const char* value, bool enabled = true) {
  model::KeyValueRow r;
  r.key = key;
  r.value = value;
  r.enabled = enabled;
  return r;
}

TEST(ExportCheck, ValuePatternsMatchAtTheStart) {
  const std::string a36(36, 'a');
  const struct {
    std::string value;
    bool matches;
  } cases[] = {
      {"Bearer x", true},
      {"basic\tdXNlcg==", true},
      {"Bearer", false},
      {"Bearer ", false},
      {"xBearer y", false},
      {"sk-" + std::string(20, 'A') + "!!", true},
      {"sk-" + std::string(19, 'A'), false},
      {"ghp_" + a36 + "-more", true},
      {"ghp_" + std::string(35, 'a'), false},
      {"github_pat_" + std::string(22, '_'), true},
      {"xoxp-", true},
      {"AKIA" + std::string(16, 'Z') + "tail", true},
      {"pk_live_a", true},
      {"sk_live_", false},
      {"sk_test_abc", false},
      {std::string(32, 'F') + " trailing", true},
      {std::string(31, 'F'), false},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig", true},
      {"{{token}}", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(looksLikeCredential(c.value), c.matches);
  }
}

TEST(ExportCheck, AuthFindingByType) {
  const auto described = [](const model::AuthConfig& auth) {
    model::RequestSpec request;
    request.auth = auth;
    const auto check = checkRequestForExport(request);
    return check.findings.empty() ? std::string() : check.findings[0].description;
  };
  const auto make = [](const char* type) {
    model::AuthConfig auth;
    auth.type = type;
    return auth;
  };

  auto bearer = make("bearer");
  EXPECT_EQ(described(bearer), "");
  bearer.bearerToken = " {{token}} ";
  EXPECT_EQ(described(bearer), "");
  bearer.bearerToken = "abc";
  EXPECT_EQ(described(bearer), "Bearer token");

  auto encoded = make("basic");
  encoded.basicAuthMode = "encoded";
  encoded.basicAuthToken = "dXNlcg==";
  EXPECT_EQ(described(encoded), "Basic auth token");
  encoded.basicAuthToken = "  ";
  encoded.basicAuth = model::BasicAuth{"ann", "", {}};
  EXPECT_EQ(described(encoded), "Basic auth credentials");

  auto credentials = make("basic");
  credentials.basicAuth = model::BasicAuth{"{{user}}", "  ", {}};
  EXPECT_EQ(described(credentials), "");
  credentials.basicAuth->password = "pw";
  EXPECT_EQ(described(credentials), "Basic auth credentials");

  auto oauth = make("oauth2");
  oauth.oauth2 = model::OAuth2Auth{"tok", "Bearer", {}};
  EXPECT_EQ(described(oauth), "OAuth2 access token");

  auto imported = make("apikey");
  imported.apiKey = model::ApiKeyAuth{"X-Key", "k", "header", {}};
  EXPECT_EQ(described(imported), "API key in auth config");

  auto none = make("none");
  none.apiKey = model::ApiKeyAuth{"X-Key", "literal", "header", {}};
  EXPECT_EQ(described(none), "") << "a key that is not sent";
  none.apiKeyEnabled = true;
  EXPECT_EQ(described(none), "API key") << "sent with auth type none";
  auto bearerWithKey = make("bearer");
  bearerWithKey.apiKeyEnabled = true;
  bearerWithKey.apiKey = none.apiKey;
  EXPECT_EQ(described(bearerWithKey), "API key") << "the type gave nothing";
}

TEST(ExportCheck, SingleRequest) {
  model::RequestSpec request;
  request.url =
      "https://api.test/x?api_key=1&q=ghp_" + std::string(36, 'a') + "&token={{t}}&plain=1";
  request.headers = {row("Authorization", "x"),        row("Cookie", "a=1"),
                     row("X-Trace", "Bearer abc"),     row("Cookie", "b=2"),
                     row("X-Api-Key", "{{key}}"),      row("X-Token", "t", false),
                     row("Accept", "application/json")};
  request.params = {row("client_secret", "s"), row("password", ""), row("auth", "{{a}}"),
                    row("secret", "s", false)};
  request.auth.type = "none";
  request.auth.apiKeyEnabled = true;
  request.auth.apiKey = model::ApiKeyAuth{"X-Key", "literal", "header", {}};

  const auto check = checkRequestForExport(request, "Get x");
  EXPECT_TRUE(check.hasSensitiveData);
  EXPECT_EQ(check.totalRequestsWithSecrets, 1U);
  EXPECT_EQ(check.findings, (std::vector<ExportFinding>{
                                {"auth", "API key", 1, "Get x"},
                                {"header", "Authorization, Cookie and 1 more", 4, "Get x"},
                                {"url_param", "api_key, q and 1 more", 3, "Get x"},
                            }));
  EXPECT_EQ(check.summary,
            (std::vector<std::string>{"Auth configuration detected", "Sensitive headers detected",
                                      "Sensitive URL parameters detected"}));

  model::RequestSpec clean;
  clean.url = "https://api.test/x?page=2";
  clean.headers = {row("Accept", "*/*")};
  const auto none = checkRequestForExport(clean);
  EXPECT_FALSE(none.hasSensitiveData);
  EXPECT_EQ(none.totalRequestsWithSecrets, 0U);
  EXPECT_TRUE(none.summary.empty());
}

TEST(ExportCheck, CollectionThroughItsWholeTree) {
  const auto saved = [](const char* name, model::RequestSpec request) {
    return model::SavedRequest{std::string("id-") + name, name, std::move(request), {}};
  };
  model::RequestSpec withBearer;
  withBearer.auth.type = "bearer";
  withBearer.auth.bearerToken = "abc";
  model::RequestSpec withHeaderAndAuth = withBearer;
  withHeaderAndAuth.headers = {row("X-Token", "t"), row("x-token", "u")};
  model::RequestSpec clean;

  model::Folder inner{"f2", "Inner", std::nullopt, {saved("Deep", withHeaderAndAuth)}, {}};
  model::Folder outer{"f1", "Outer", std::nullopt, {inner, saved("Clean", clean)}, {}};
  model::Collection collection{"c1", "API", std::nullopt, {saved("Top", withBearer), outer}, {}};

  const auto check = checkCollectionForExport(collection);
  EXPECT_TRUE(check.hasSensitiveData);
  EXPECT_EQ(check.totalRequestsWithSecrets, 2U);
  EXPECT_EQ(check.findings, (std::vector<ExportFinding>{
                                {"auth", "Bearer token", 1, "Top"},
                                {"auth", "Bearer token", 1, "Deep"},
                                {"header", "X-Token, x-token", 2, "Deep"},
                            }));
  EXPECT_EQ(check.summary, (std::vector<std::string>{"2 requests with auth configuration",
                                                     "1 request with sensitive headers"}));

  const auto empty = checkCollectionForExport(model::Collection{"c", "E", std::nullopt, {}, {}});
  EXPECT_FALSE(empty.hasSensitiveData);
  EXPECT_TRUE(empty.summary.empty());
}

TEST(ExportCheck, EnvironmentVariables) {
  model::Environment environment{"e1", "Dev", {}, {}};
  environment.variables.set("DB_PASSWORD", std::string("x"));
  environment.variables.set("MonKey", std::string(""));
  environment.variables.set("header", std::string("Bearer abc"));
  environment.variables.set("host", std::string("api.test"));
  environment.variables.set("ref", std::string("{{other}}"));

  const auto check = checkEnvironmentForExport(environment);
  EXPECT_EQ(check.findings, (std::vector<ExportFinding>{{"body", "DB_PASSWORD", 1, ""},
                                                        {"body", "MonKey", 1, ""},
                                                        {"body", "header", 1, ""}}));
  EXPECT_EQ(check.summary, (std::vector<std::string>{"3 variables may contain secrets"}));

  model::Environment single{"e2", "One", {{"token", std::string("")}}, {}};
  EXPECT_EQ(checkEnvironmentForExport(single).summary,
            (std::vector<std::string>{"1 variable may contain secrets"}));
  EXPECT_FALSE(
      checkEnvironmentForExport(model::Environment{"e3", "None", {}, {}}).hasSensitiveData);
}

}  // namespace
}  // namespace vorlent::secrets

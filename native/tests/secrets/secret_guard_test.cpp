#include "secrets/secret_guard.h"

#include <gtest/gtest.h>

namespace vorlent::secrets {
namespace {

std::vector<model::KeyValueRow> rows(
    std::initializer_list<std::pair<const char*, const char*>> kv) {
  std::vector<model::KeyValueRow> out;
  for (const auto& [k, v] : kv) {
    model::KeyValueRow row;
    row.key = k;
    row.value = v;
    out.push_back(row);
  }
  return out;
}

const std::vector<model::KeyValueRow>& paramsOf(const model::HistoryRequest& request) {
  return std::get<std::vector<model::KeyValueRow>>(*request.params);
}

TEST(ForHistory, WithoutSecretNamesTheSentRequestIsRedacted) {
  GuardRequest sent;
  sent.method = "";
  sent.url = "https://api.test/x?token=abc";
  sent.headers = {{"Authorization", "Bearer abc", true},
                  {"X-Off", "ghp_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
                  {"Accept", "*/*", true}};
  sent.params = {{"token", "abc", true}, {"q", "1", false}};
  sent.body = R"({"password": "p"})";

  const auto form = forHistory(sent, nullptr, {});
  EXPECT_TRUE(form.secretsInvolved);
  EXPECT_EQ(form.request.method, "GET");
  EXPECT_EQ(form.request.url, sent.url) << "the URL is not redacted";
  EXPECT_EQ(form.request.headers,
            (model::TextMap{{"Authorization", "{{AUTHORIZATION}}"}, {"Accept", "*/*"}}))
      << "enabled rows only";
  EXPECT_EQ(paramsOf(form.request).size(), 2U) << "parameters as given";
  EXPECT_EQ(paramsOf(form.request)[0].valueText(), "{{TOKEN}}");
  EXPECT_EQ(paramsOf(form.request)[1].enabled, false);
  EXPECT_EQ(form.request.body, sent.body);
  EXPECT_EQ(form.report.count(), 3U) << "the disabled row was redacted too";

  GuardRequest plain;
  plain.url = "https://api.test/";
  plain.headers = {{"Accept", "*/*", true}};
  const auto quiet = forHistory(plain, &plain, {});
  EXPECT_FALSE(quiet.secretsInvolved);
  EXPECT_EQ(quiet.report.count(), 0U);
}

TEST(ForHistory, TemplateReferencesToSecretsAreKept) {
  GuardRequest original;
  original.method = "POST";
  original.url = "{{base}}/users?key={{apiKey}}";
  original.headers = {{"Authorization", "Bearer {{token}}", true},
                      {"X-Plain", "{{host}}", true},
                      {"Accept", "*/*", true}};
  original.params = {{"key", "{{apiKey}}", true}};
  original.body = R"({"password": "{{pw}}"})";
  model::AuthConfig auth;
  auth.type = "bearer";
  auth.bearerToken = "{{token}}";
  original.auth = auth;

  GuardRequest sent = original;
  sent.url = "https://api.test/users?key=k-123";
  sent.headers = {{"Authorization", "Bearer abc123", true},
                  {"X-Plain", "api.test", true},
                  {"Accept", "*/*", true},
                  {"Cookie", "sid=42", true}};
  sent.params = {{"key", "k-123", true}};
  sent.body = R"({"password": "hunter2"})";
  sent.auth.reset();

  const GuardRequest sentBefore = sent;
  const auto form = forHistory(sent, &original, {"token", "apiKey", "pw"});
  EXPECT_EQ(sent, sentBefore);
  EXPECT_TRUE(form.secretsInvolved);
  EXPECT_EQ(form.request.method, "POST");
  EXPECT_EQ(form.request.url, original.url);
  EXPECT_EQ(form.request.headers, (model::TextMap{{"Authorization", "Bearer {{token}}"},
                                                  {"X-Plain", "api.test"},
                                                  {"Accept", "*/*"},
                                                  {"Cookie", "{{COOKIE}}"}}))
      << "the template row for a secret, the sent value otherwise, added rows redacted";
  EXPECT_EQ(paramsOf(form.request)[0].valueText(), "{{apiKey}}");
  EXPECT_EQ(form.request.body, original.body);
  EXPECT_EQ(form.report.items, (std::vector<RedactionItem>{{"HEADER", "Cookie", "{{COOKIE}}"}}));
}

TEST(ForHistory, SecretNamesWithNothingSecretLeftKeepTheMergedRequest) {
  GuardRequest original;
  original.url = "{{base}}/x";
  original.headers = {{"X-Trace", "{{token}}", true}};
  GuardRequest sent;
  sent.url = "https://api.test/x";
  sent.headers = {{"X-Trace", "t-1", true}};
  const auto form = forHistory(sent, &original, {"token"});
  EXPECT_TRUE(form.secretsInvolved) << "secrets were involved even though none is left";
  EXPECT_EQ(form.report.count(), 0U);
  EXPECT_EQ(form.request.headers, (model::TextMap{{"X-Trace", "{{token}}"}}));
  EXPECT_EQ(form.request.url, "{{base}}/x");

  // A template without a URL leaves the sent one; rows the template lacks come from the send.
  original.url.clear();
  original.headers.clear();
  const auto second = forHistory(sent, &original, {"token"});
  EXPECT_EQ(second.request.url, "https://api.test/x");
  EXPECT_EQ(second.request.headers, (model::TextMap{{"X-Trace", "t-1"}}));
}

TEST(ForHistory, AFailedSendRecordsTheTemplateRedacted) {
  GuardRequest templateForm;
  templateForm.url = "{{base}}/x";
  templateForm.headers = {{"X-Api-Key", "literal-key", true}, {"X-Trace", "{{token}}", true}};
  const auto form = forHistory(templateForm, nullptr, {"token"});
  EXPECT_EQ(form.request.headers,
            (model::TextMap{{"X-Api-Key", "{{X_API_KEY}}"}, {"X-Trace", "{{token}}"}}));
  EXPECT_TRUE(form.secretsInvolved);
}

model::Environment sampleEnvironment() {
  model::Environment environment{"e1", "Dev", {}, {}};
  model::setTypedVariable(environment.variables, "host", "api.test", "config", "auto");
  model::setTypedVariable(environment.variables, "API_KEY", "k-123", "config", "auto");
  return environment;
}

TEST(EnvironmentForms, SyncAndExport) {
  const model::Environment environment = sampleEnvironment();

  const auto sync = forEnvironmentWorkspaceSync(environment);
  EXPECT_TRUE(sync.wasModified);
  EXPECT_EQ(model::flatten(sync.environment.variables),
            (model::TextMap{{"host", "api.test"}, {"API_KEY", "{{API_KEY}}"}}));
  EXPECT_FALSE(forEnvironmentWorkspaceSync(model::Environment{"e", "E", {}, {}}).wasModified);

  const auto exported = forEnvironmentExport(environment);
  EXPECT_EQ(exported.environment.variables, sync.environment.variables);
  EXPECT_EQ(exported.summary, (std::vector<std::string>{"1 secret variable(s)"}));
  EXPECT_EQ(exported.secretLocations, (std::vector<SecretLocation>{{"API_KEY", "ENV_VARIABLE"}}));

  const auto withSecrets = forEnvironmentExport(environment, true);
  EXPECT_EQ(withSecrets.environment, environment);
  EXPECT_EQ(withSecrets.summary,
            (std::vector<std::string>{"Warning: Export includes actual secret values"}));
  EXPECT_TRUE(withSecrets.secretLocations.empty());
  EXPECT_EQ(withSecrets.report.count(), 0U);
}

TEST(RequestForms, ExportAndSync) {
  GuardRequest request;
  request.headers = {{"Authorization", "Basic abc", true}};
  model::AuthConfig auth;
  auth.type = "oauth2";
  auth.oauth2 = model::OAuth2Auth{"tok", "Bearer", {}};
  request.auth = auth;

  const auto exported = forExport(request);
  EXPECT_EQ(exported.request.headers[0].value, "{{AUTHORIZATION}}");
  EXPECT_EQ(exported.request.auth->oauth2->accessToken, "{{OAUTH_ACCESS_TOKEN}}");
  EXPECT_EQ(exported.summary,
            (std::vector<std::string>{"1 sensitive header(s)", "1 auth credential(s)"}));
  EXPECT_EQ(exported.secretLocations,
            (std::vector<SecretLocation>{{"Authorization", "HEADER"},
                                         {"oauth2.accessToken", "AUTH_CONFIG"}}));

  const auto raw = forExport(request, true);
  EXPECT_EQ(raw.request, request);
  EXPECT_EQ(raw.summary,
            (std::vector<std::string>{"Warning: Export includes actual secret values"}));

  const auto sync = forWorkspaceSync(request);
  EXPECT_TRUE(sync.wasModified);
  EXPECT_EQ(sync.request, exported.request);
  EXPECT_FALSE(forWorkspaceSync(GuardRequest{}).wasModified);
}

TEST(GuardRequestOf, StoredRequest) {
  model::RequestSpec spec;
  spec.method = "PUT";
  spec.url = "http://h";
  spec.headers = rows({{"A", "1"}});
  spec.headers[0].enabled = false;
  spec.params = rows({{"flag", ""}});
  spec.params[0].value.reset();
  spec.bodyType = "raw";
  spec.body.raw = "text";
  const GuardRequest request = toGuardRequest(spec);
  EXPECT_EQ(request.headers, (std::vector<GuardRow>{{"A", "1", false}}));
  EXPECT_EQ(request.params, (std::vector<GuardRow>{{"flag", "", true}}));
  EXPECT_EQ(request.body, "text");
  spec.bodyType = "json";
  EXPECT_EQ(toGuardRequest(spec).body, "{}");
  spec.bodyType = "form-data";
  EXPECT_FALSE(toGuardRequest(spec).body.has_value());
}

}  // namespace
}  // namespace vorlent::secrets

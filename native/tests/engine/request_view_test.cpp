/*
 * Parses JSON requests and checks the verdicts requestView derives from them: whether credentials
 * take effect, which header rows are ignored or sensitive, whether a body is allowed, and what
 * stays unfilled in the URL. Most tests are tables of request texts with the expected view
 * members. The last test goes through the store instead: an action is dispatched, the derived view
 * follows the new state, and the mirror hands over the slices that changed.
 */
#include "engine/request_view.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/derived_views.h"
#include "store/app_store.h"
#include "store/ui_mirror.h"

namespace vorlent::engine {
namespace {

using Json = model::ordered_json;

// A text that does not parse is reported by the non-fatal EXPECT, and an empty spec is returned so
// the remaining cases still run. ASSERT cannot be used here because it needs a function returning
// void. The result must be tested with ok() before value() is taken.
model::RequestSpec requestOf(const char* json) {
  auto parsed = model::parseRequestSpec(Json::parse(json));
  EXPECT_TRUE(parsed.ok()) << json;
  return parsed.ok() ? std::move(parsed).value() : model::RequestSpec{};
}

TEST(RequestView, AuthenticationVerdicts) {
  struct Case {
    const char* why;
    const char* auth;
    bool effective;
    bool apiKey;
  };
  // The two verdicts are independent: an API key beside a bearer token gives true for both, and a
  // key alone leaves authEffective false. In encoded basic mode only the token counts, so a
  // complete username and password without it is still not effective.
  const Case cases[] = {
      {"none", R"({"type": "none"})", false, false},
      {"basic with a user only",
       R"({"type": "basic", "basicAuth": {"username": "u", "password": ""}})", false, false},
      {"basic with both", R"({"type": "basic", "basicAuth": {"username": "u", "password": "p"}})",
       true, false},
      {"basic encoded",
       R"({"type": "basic", "basicAuthMode": "encoded", "basicAuthToken": "dTpw"})", true, false},
      {"basic encoded without a token",
       R"({"type": "basic", "basicAuthMode": "encoded", "basicAuth": {"username": "u", "password": "p"}})",
       false, false},
      {"bearer empty", R"({"type": "bearer", "bearerToken": ""})", false, false},
      {"oauth2 MAC", R"({"type": "oauth2", "oauth2": {"accessToken": "t", "tokenType": "MAC"}})",
       true, false},
      {"an api key beside bearer",
       R"({"type": "bearer", "bearerToken": "t", "apiKeyEnabled": true,
           "apiKey": {"key": "k", "value": "v", "in": "query"}})",
       true, true},
      {"an api key with an empty value",
       R"({"type": "none", "apiKeyEnabled": true, "apiKey": {"key": "X-API-Key", "value": "", "in": "header"}})",
       false, false},
      {"an api key without a name is not sent",
       R"({"type": "none", "apiKeyEnabled": true, "apiKey": {"key": "", "value": "v", "in": "header"}})",
       false, false},
      {"an api key switched off",
       R"({"type": "none", "apiKeyEnabled": false, "apiKey": {"key": "k", "value": "v", "in": "header"}})",
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The joined string is a temporary that lives until the end of the whole expression, so the
    // pointer from c_str() stays valid while requestOf parses it.
    const Json view = requestView(requestOf(
        (std::string(R"({"method": "GET", "url": "/", "auth": )") + c.auth + "}").c_str()));
    // The view is const, and the const operator[] of nlohmann::json requires the key to exist. An
    // absent member is therefore not read as null here.
    EXPECT_EQ(view["authEffective"], c.effective);
    EXPECT_EQ(view["apiKeyEffective"], c.apiKey);
  }
}

TEST(RequestView, ManualAuthorizationRowIsIgnoredOnlyWhenAuthReplacesIt) {
  struct Case {
    const char* why;
    const char* headers;
    const char* auth;
    bool ignored;
  };
  const char* bearer = R"({"type": "bearer", "bearerToken": "t"})";
  // A row counts as ignored only if it would have been sent and complete auth takes its place. The
  // first case also shows that the name matches despite lower case and surrounding spaces.
  const Case cases[] = {
      {"complete auth replaces the row",
       R"([{"key": " authorization ", "value": "x", "enabled": true}])", bearer, true},
      {"incomplete auth leaves it to be sent",
       R"([{"key": "Authorization", "value": "x", "enabled": true}])",
       R"({"type": "basic", "basicAuth": {"username": "u", "password": ""}})", false},
      {"a switched-off row is not sent anyway",
       R"([{"key": "Authorization", "value": "x", "enabled": false}])", bearer, false},
      {"a row without the flag is not sent either", R"([{"key": "Authorization", "value": "x"}])",
       bearer, false},
      {"another header", R"([{"key": "X-Authorization", "value": "x", "enabled": true}])", bearer,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Json view =
        requestView(requestOf((std::string(R"({"method": "GET", "url": "/", "headers": )") +
                               c.headers + R"(, "auth": )" + c.auth + "}")
                                  .c_str()));
    EXPECT_EQ(view["authorizationHeaderIgnored"], c.ignored);
  }
}

TEST(RequestView, SensitiveHeadersFollowTheHostsListOfNames) {
  // The result holds one boolean per header row, in row order. The switched-off X-Auth-Token row
  // still gets true, so the flag speaks of the name and not of whether the row is sent.
  const Json view = requestView(requestOf(R"({"method": "GET", "url": "/", "headers": [
      {"key": "Authorization", "value": "a", "enabled": true},
      {"key": "x-api-key", "value": "a", "enabled": true},
      {"key": "X-Auth-Token", "value": "a", "enabled": false},
      {"key": "Set-Cookie", "value": "a", "enabled": true},
      {"key": "Proxy-Authorization", "value": "a", "enabled": true},
      {"key": "Content-Type", "value": "a", "enabled": true},
      {"key": "X-Token-Count", "value": "a", "enabled": true},
      {"key": "Accept", "value": "a", "enabled": true}]})"));
  EXPECT_EQ(view["sensitiveHeaders"],
            Json::parse("[true, true, true, true, true, false, false, false]"))
      << "whole names, not any name holding a word like token";
}

TEST(RequestView, BodyLocksAndPathPreview) {
  struct Case {
    const char* why;
    const char* request;
    bool bodyAllowed;
    // A JSON null here means that no mode is forced; otherwise it holds the name of the forced
    // mode.
    Json locked;
    const char* preview;
  };
  // The type is recognised whatever its case and parameters: "Text/XML; charset=utf-8" still locks
  // the mode to raw. In the last case both {id} places are filled, while {tab} stays because its
  // row is off.
  const Case cases[] = {
      {"GET takes no body", R"({"method": "GET", "url": "/a"})", false, nullptr, "/a"},
      {"head in lower case neither", R"({"method": "head", "url": "/a"})", false, nullptr, "/a"},
      {"a declared type locks the mode",
       R"({"method": "POST", "url": "/a",
           "headers": [{"key": "Content-Type", "value": "Text/XML; charset=utf-8", "enabled": true}]})",
       true, "raw", "/a"},
      {"only rows that are sent fill the path",
       R"({"method": "GET", "url": "/u/{id}/{tab}/{id}",
           "pathParams": [{"key": "id", "value": "a b/c", "enabled": true},
                          {"key": "tab", "value": "x", "enabled": false}]})",
       false, nullptr, "/u/a%20b%2Fc/{tab}/a%20b%2Fc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Json view = requestView(requestOf(c.request));
    EXPECT_EQ(view["bodyAllowed"], c.bodyAllowed);
    EXPECT_EQ(view["lockedBodyMode"], c.locked);
    EXPECT_EQ(view["pathPreview"], c.preview);
  }
}

TEST(RequestView, MissingPathParamsAndQueryPreview) {
  struct Case {
    const char* why;
    const char* request;
    // An empty expectation has to be written Json::array(), since {} would give null and compare
    // unequal to an empty list.
    Json missing;
    const char* queryPreview;
  };
  // Names are listed once here, whereas findMissingPathParams repeats them. The query preview
  // leaves path placeholders alone, so {id} stays even with a value of 7. In the replacement case
  // ?old=1#top is dropped, the nameless and disabled rows are skipped, and the "flag" row, which
  // has no enabled member, is still written, as a bare name because its value is null.
  const Case cases[] = {
      {"no rows: every name is missing, each once, in URL order",
       R"({"method": "GET", "url": "/u/{id}/p/{postId}/{id}?q={notOne}"})",
       Json::array({"id", "postId"}), "/u/{id}/p/{postId}/{id}?q={notOne}"},
      {"a switched-off row or an empty value does not fill a name",
       R"({"method": "GET", "url": "/u/{id}/{tab}/{page}",
           "pathParams": [{"key": "id", "value": "7", "enabled": true},
                          {"key": "tab", "value": "x", "enabled": false},
                          {"key": "page", "value": "", "enabled": true}]})",
       Json::array({"tab", "page"}), "/u/{id}/{tab}/{page}"},
      {"variables are not path parameters", R"({"method": "GET", "url": "{{base}}/u"})",
       Json::array(), "{{base}}/u"},
      {"switched-on rows replace the query typed into the URL",
       R"({"method": "GET", "url": "/s?old=1#top",
           "params": [{"key": "a b", "value": "c&d", "enabled": true},
                      {"key": "off", "value": "1", "enabled": false},
                      {"key": "", "value": "nameless", "enabled": true},
                      {"key": "flag", "value": null}]})",
       Json::array(), "/s?a%20b=c%26d&flag"},
      {"only switched-off rows leave the URL as stored",
       R"({"method": "GET", "url": "/s?old=1", "params": [{"key": "k", "value": "v", "enabled": false}]})",
       Json::array(), "/s?old=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Json view = requestView(requestOf(c.request));
    EXPECT_EQ(view["missingPathParams"], c.missing);
    EXPECT_EQ(view["queryPreview"], c.queryPreview);
  }
}

TEST(RequestView, MissingVariablesNameEachPlaceholderTheEnvironmentLeaves) {
  const auto env = model::parseEnvironment(Json::parse(
      R"({"id": "e1", "name": "Dev", "variables": {"base": "http://a.test", "empty": ""}})"));
  // The checks below take env.value(), which needs a successful parse, so a failure must end the
  // test here.
  ASSERT_TRUE(env.ok());
  struct Case {
    const char* why;
    const char* request;
    bool withEnvironment;
    Json missing;
  };
  // In the ordering case host comes from the URL, k and token from the header row, even though it
  // is switched off, and n from the body. The later host in params and token in auth add nothing,
  // which gives host, k, token, n.
  const Case cases[] = {
      {"nothing active: every placeholder of the URL",
       R"({"method": "GET", "url": "{{base}}/users/{{ id }}"})", false,
       Json::parse(R"(["base", "id"])")},
      {"defined names are not missing, an empty value counts as defined",
       R"({"method": "GET", "url": "{{base}}/{{empty}}/{{id}}"})", true, Json::parse(R"(["id"])")},
      {"each name once, in the order URL, headers, params, body, credentials",
       R"({"method": "POST", "url": "{{host}}/x",
           "headers": [{"key": "X-{{k}}", "value": "{{token}}", "enabled": false}],
           "params": [{"key": "q", "value": "{{host}}", "enabled": true}],
           "bodyType": "json", "body": {"json": "{\"a\": {{n}}}"},
           "auth": {"type": "bearer", "bearerToken": "{{token}}"}})",
       true, Json::parse(R"(["host", "k", "token", "n"])")},
      {"a body mode that is not sent is not read",
       R"({"method": "POST", "url": "/x", "bodyType": "none", "body": {"raw": "{{r}}"}})", true,
       Json::array()},
      {"form rows are sent as written",
       R"({"method": "POST", "url": "/x", "bodyType": "form-data",
           "body": {"formData": [{"key": "a", "value": "{{f}}", "type": "text"}]}})",
       true, Json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A null pointer stands for no active environment, and environmentActive must report the same.
    const Json view = requestView(requestOf(c.request), c.withEnvironment ? &env.value() : nullptr);
    EXPECT_EQ(view["missingVariables"], c.missing);
    EXPECT_EQ(view["environmentActive"], c.withEnvironment);
  }
}

// The page's copy hears of a new verdict when the environment changes, not only the request.
TEST(RequestView, MirrorSendsItAgainWhenTheActiveEnvironmentChanges) {
  store::AppStore app = store::createAppStore([] { return 1'700'000'000'000; });
  store::UiMirror mirror(*app.store);
  // The views are attached first, then the initial snapshot and changes are read and thrown away,
  // so that later calls to takeChanges() report what the dispatches caused.
  deriveViews(mirror, *app.store);
  (void)mirror.snapshot();
  (void)mirror.takeChanges();

  // Returns nothing when the change set lacks the requestView slice, which keeps "not sent again"
  // apart from "sent with an empty list".
  const auto missingAfter = [&](store::Action action) -> std::optional<Json> {
    app.store->dispatch(std::move(action));
    const Json changes = mirror.takeChanges();
    if (changes.is_null() || !changes["slices"].contains("requestView")) return std::nullopt;
    return changes["slices"]["requestView"]["missingVariables"];
  };

  EXPECT_EQ(missingAfter({"request/setUrl", "{{base}}/users"}), Json::parse(R"(["base"])"));
  // The list is still ["base"] after this step and the next, but an empty optional would not
  // compare equal to it. Both steps therefore also require the slice to be sent again. Only
  // defining the variable in the active environment empties the list.
  EXPECT_EQ(missingAfter({"environment/addEnvironment",
                          Json::parse(R"({"id": "e1", "name": "Dev", "variables": {}})")}),
            Json::parse(R"(["base"])"));
  EXPECT_EQ(missingAfter({"environment/setActiveEnvironment", "e1"}), Json::parse(R"(["base"])"));
  EXPECT_EQ(missingAfter({"environment/addVariable",
                          Json::parse(R"({"environmentId": "e1", "key": "base", "value": "x"})")}),
            Json::array());
}

}  // namespace
}  // namespace vorlent::engine

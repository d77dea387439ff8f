#include "engine/send_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "platform/temp_dir.h"
#include "store/app_store.h"
#include "store/cookie_jar_slice.h"
#include "store/history_slice.h"
#include "store/manual_executor.h"
#include "store/persistence.h"
#include "store/request_slice.h"
#include "store/response_body_cache_slice.h"
#include "store/storage_persist_target.h"
#include "store/waiting_executor.h"
#include "transport/test_server.h"
#include "transport/transport.h"

namespace vorlent::engine {
namespace {

using store::Json;
using transport::testing::TestServer;

struct Notice {
  std::string level;
  std::string message;
  std::optional<int> duration;
};

class SendFlowTest : public ::testing::Test {
 protected:
  // The store thread: a hand-driven loop, pumped until the reply has been posted back.
  SendOutcome send(SendRequestFlags flags = {}) {
    std::optional<SendOutcome> outcome;
    flow_.sendCurrentRequest(flags, [&](SendOutcome o) {
      EXPECT_FALSE(outcome) << "completed twice";
      outcome = std::move(o);
    });
    pumpUntil([&] { return outcome.has_value(); });
    if (outcome) return *outcome;
    SendOutcome missing;
    missing.outcome = "<no completion>";
    return missing;
  }

  template <typename Predicate>
  void pumpUntil(Predicate done) {
    EXPECT_TRUE(executor_.pumpUntil(done)) << "nothing more was posted";
  }

  void load(Json request) {
    if (!request.contains("id")) request["id"] = "r-1";
    app_.store->dispatch(store::Action("request/loadRequest", std::move(request)));
  }

  void addEnvironment(Json variables, bool activate = true) {
    app_.store->dispatch(
        store::Action("environment/addEnvironment",
                      Json{{"id", "env-1"}, {"name", "Dev"}, {"variables", std::move(variables)}}));
    if (activate) app_.store->dispatch(store::Action("environment/setActiveEnvironment", "env-1"));
  }

  const std::vector<model::HistoryEntry>& history() const {
    return app_.store->get<store::HistorySlice>().state().entries;
  }
  const store::ResponseBodyCacheState& cache() const {
    return app_.store->get<store::ResponseBodyCacheSlice>().state();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& notice : notices_) out.push_back(notice.level + ": " + notice.message);
    return out;
  }
  // What the echo endpoint saw of a request header, "" when absent.
  static std::string seenHeader(const SendOutcome& outcome, const std::string& name) {
    const auto echo = Json::parse(outcome.response->body);
    const auto& headers = echo.at("headers");
    if (!headers.contains(name)) return "";
    return headers.at(name).at(0).get<std::string>();
  }

  // A row as the editor makes it, switched on.
  static Json row(const char* key, const char* value) {
    return Json{{"key", key}, {"value", value}, {"enabled", true}};
  }

  std::int64_t now_ = 1'800'000'000'000;
  store::testing::WaitingExecutor executor_;
  store::AppStore app_ = store::createAppStore([this] { return now_; });
  transport::Transport transport_;
  int sends_ = 0;
  std::vector<Notice> notices_;
  std::vector<std::string> logs_;
  SendFlow flow_{
      *app_.store,
      executor_,
      [this](transport::SendRequestOptions options, ReplyCallback done) {
        ++sends_;
        return transport_.send(std::move(options), std::move(done));
      },
      [this](const std::string& level, const std::string& message, std::optional<int> duration) {
        notices_.push_back({level, message, duration});
      },
      {transport::Profile::Desktop, [this] { return now_; },
       [this](std::string_view line) { logs_.emplace_back(line); }}};
};

TEST_F(SendFlowTest, RecordsTheExchangeAndCachesTheBodyApart) {
  load({{"method", "POST"},
        {"url", TestServer::get().url("/echo")},
        {"bodyType", "json"},
        {"body", {{"json", R"({"a":1})"}}}});
  const auto outcome = send();
  ASSERT_EQ(outcome.outcome, "sent");
  ASSERT_TRUE(outcome.response && outcome.entryId);
  EXPECT_EQ(outcome.response->metadata.status, 200);
  ASSERT_EQ(history().size(), 1U);
  const auto& entry = history().front();
  EXPECT_EQ(entry.id, *outcome.entryId);
  EXPECT_EQ(entry.timestamp, now_);
  EXPECT_EQ(entry.status, 200);
  EXPECT_EQ(entry.request.method, "POST");
  EXPECT_EQ(entry.request.body, R"({"a":1})");
  EXPECT_FALSE(entry.environment);
  ASSERT_TRUE(entry.response);
  EXPECT_TRUE(entry.response->body.empty()) << "history never holds the body";
  EXPECT_EQ(entry.bodySize, static_cast<std::int64_t>(outcome.response->body.size()));
  const std::string* cached = cache().body(entry.id);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(*cached, outcome.response->body);
  EXPECT_TRUE(notices_.empty()) << "no environment, no auto-send: nothing to say";
  EXPECT_FALSE(flow_.loading());
}

TEST_F(SendFlowTest, DuplicateWithinHalfASecondIsDroppedButNotLater) {
  load({{"url", TestServer::get().url("/echo")}});
  EXPECT_EQ(send().outcome, "sent");
  now_ += 400;
  const auto duplicate = send();
  EXPECT_EQ(duplicate.outcome, "refused");
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "info: Duplicate request detected (likely accidental double-click). "
                            "Please wait a moment."}));
  now_ += 200;  // 600 ms after the first
  EXPECT_EQ(send().outcome, "sent");
  EXPECT_EQ(sends_, 2);
  EXPECT_EQ(history().size(), 2U);
}

TEST_F(SendFlowTest, RefusalsBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    Json request;
    std::string notice;
  };
  const std::string echo = TestServer::get().url("/echo");
  const std::vector<Case> cases = {
      {"empty URL", Json{{"url", ""}}, "error: Please enter a URL"},
      {"missing path parameters",
       Json{{"url", TestServer::get().url("/users/{id}/posts/{postId}")},
            {"pathParams", Json::array({row("id", ""), row("postId", "7")})}},
       "error: Missing path parameters: {id}"},
      {"header with a line break",
       Json{{"url", echo}, {"headers", Json::array({row("X-A", "1\r\nX-Injected: 2")})}},
       "error: Security Error: "},
      {"scheme the guard refuses", Json{{"url", "file:///etc/passwd"}}, "error: Security Error: "},
      // Schemes the transport cannot send are refused where they were typed.
      {"websocket", Json{{"url", "ws://127.0.0.1:1/socket"}},
       "error: Security Error: Invalid protocol. Allowed: https:, http:"},
      {"gopher", Json{{"url", "gopher://127.0.0.1:1/x"}},
       "error: Security Error: Invalid protocol. Allowed: https:, http:"},
  };
  for (const auto& c : cases) {
    notices_.clear();
    now_ += 5000;
    load(c.request);
    const auto outcome = send();
    EXPECT_EQ(outcome.outcome, "refused") << c.what;
    ASSERT_EQ(notices_.size(), 1U) << c.what;
    EXPECT_EQ(messages().front().substr(0, c.notice.size()), c.notice) << c.what;
    EXPECT_EQ(outcome.message, notices_.front().message) << c.what;
    EXPECT_FALSE(flow_.loading()) << c.what;
  }
  EXPECT_EQ(sends_, 0);
  EXPECT_TRUE(history().empty());
}

TEST_F(SendFlowTest, UnresolvedVariablesOpenTheDialogAndRecordNothing) {
  load({{"url", "{{base}}/echo"}, {"headers", Json::array({row("X-T", "{{token}}")})}});
  auto outcome = send();
  EXPECT_EQ(outcome.outcome, "missingVariables");
  EXPECT_FALSE(outcome.environmentName) << "no environment is active";
  EXPECT_EQ(outcome.unresolved,
            (std::vector<UnresolvedVariable>{{"base", "URL"}, {"token", "Header #1 value"}}));
  const auto json = toJson(outcome);
  EXPECT_TRUE(json.at("environmentName").is_null());
  EXPECT_EQ(json.at("unresolved").at(0).at("variable"), "base");

  addEnvironment({{"base", TestServer::get().url("")}});
  now_ += 1000;
  outcome = send();
  EXPECT_EQ(outcome.outcome, "missingVariables");
  EXPECT_EQ(outcome.environmentName, "Dev");
  EXPECT_EQ(outcome.unresolved, (std::vector<UnresolvedVariable>{{"token", "Header #1 value"}}));
  EXPECT_EQ(sends_, 0);
  EXPECT_TRUE(history().empty());
  EXPECT_TRUE(notices_.empty());
  EXPECT_FALSE(flow_.loading());
}

TEST_F(SendFlowTest, UrlWithoutSchemeIsNormalisedInTheEditor) {
  const std::string url = TestServer::get().url("/echo").substr(std::string("http://").size());
  load({{"url", url}});
  EXPECT_EQ(send().outcome, "sent");
  EXPECT_EQ(app_.store->get<store::RequestSlice>().state().url, "http://" + url);
}

TEST_F(SendFlowTest, UnreachableServerIsAStatusZeroResponseNotAFailure) {
  load({{"url", "http://127.0.0.1:" + std::to_string(TestServer::get().closedPort()) + "/x"}});
  const auto outcome = send();
  EXPECT_EQ(outcome.outcome, "sent");
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->metadata.status, 0);
  EXPECT_FALSE(outcome.response->body.empty()) << "the transport's error text";
  ASSERT_EQ(history().size(), 1U);
  EXPECT_EQ(history().front().status, 0);
  EXPECT_FALSE(history().front().error);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(SendFlowTest, FailureRecordsTheTemplateWithANullStatus) {
  // Basic credentials the header cannot carry fail while assembling.
  load({{"url", TestServer::get().url("/echo")},
        {"auth",
         {{"type", "basic"}, {"basicAuth", {{"username", "u"}, {"password", "\xE2\x82\xAC"}}}}}});
  const auto outcome = send();
  EXPECT_EQ(outcome.outcome, "failed");
  EXPECT_FALSE(outcome.response);
  ASSERT_EQ(notices_.size(), 1U);
  EXPECT_EQ(notices_.front().level, "error");
  EXPECT_EQ(notices_.front().message.rfind("Request failed: ", 0), 0U);
  ASSERT_EQ(logs_.size(), 1U);
  EXPECT_EQ(logs_.front().rfind("Request failed: ", 0), 0U);
  ASSERT_EQ(history().size(), 1U);
  const auto& entry = history().front();
  EXPECT_EQ(outcome.entryId, entry.id);
  EXPECT_FALSE(entry.status);
  EXPECT_FALSE(entry.response);
  EXPECT_TRUE(entry.error && !entry.error->empty());
  EXPECT_EQ(sends_, 0);
}

TEST_F(SendFlowTest, SecretsStayOutOfHistory) {
  addEnvironment({{"base", {{"value", TestServer::get().url("")}, {"type", "config"}}},
                  {"token", {{"value", ""}, {"type", "secret"}}}});
  app_.store->dispatch(store::Action(
      "secretRuntime/setSecretValue",
      Json{{"environmentId", "env-1"}, {"key", "token"}, {"value", "s3cr3t-0123456789abcdef"}}));
  load({{"url", "{{base}}/echo"}, {"auth", {{"type", "bearer"}, {"bearerToken", "{{token}}"}}}});
  const auto outcome = send();
  ASSERT_EQ(outcome.outcome, "sent");
  EXPECT_EQ(seenHeader(outcome, "authorization"), "Bearer s3cr3t-0123456789abcdef")
      << "the server gets the real value";
  EXPECT_EQ(messages(), (std::vector<std::string>{"info: Using environment: Dev"}));
  ASSERT_EQ(history().size(), 1U);
  const auto& entry = history().front();
  ASSERT_TRUE(entry.environment);
  EXPECT_EQ(entry.environment->name, "Dev");
  bool hasAuthorization = false;
  for (const auto& [name, value] : entry.request.headers) {
    if (name == "Authorization") hasAuthorization = true;
  }
  EXPECT_TRUE(hasAuthorization) << "the generated header is recorded";
  EXPECT_EQ(Json(entry).dump().find("s3cr3t"), std::string::npos) << Json(entry).dump();
}

// Every place a variable can stand in a request, each with a secret-typed variable in it. The
// server must get the value; history, and every file the saved state is written to, must not,
// in any encoding: they keep the reference, or the guard's own placeholder where the value was
// folded into a Basic credential.
TEST_F(SendFlowTest, SecretValuesReachTheServerButNoFile) {
  const std::string token = "Zq7 s3cr3t/Vx9+k=";  // encodes differently in a URL and a form
  const std::string segment = "p4th-s3cr3t";      // safe in a path
  const std::string forbidden = "s3cr3t";         // survives every URL and JSON encoding
  const std::string basicCredential = platform::base64Encode("alice:" + token);
  const std::string basicToken = platform::base64Encode(token);

  platform::testing::TempDir dataDir;
  store::Persistence persistence(*app_.store,
                                 std::make_shared<store::StoragePersistTarget>(
                                     std::make_shared<platform::KeyValueStorage>(dataDir.path())),
                                 executor_);
  persistence.restore();
  persistence.markRestoreComplete();
  addEnvironment({{"base", {{"value", TestServer::get().url("")}, {"type", "config"}}},
                  {"user", {{"value", "alice"}, {"type", "config"}}},
                  {"token", {{"value", ""}, {"type", "secret"}}},
                  {"seg", {{"value", ""}, {"type", "secret"}}}});
  for (const auto& [key, value] : {std::pair{"token", token}, std::pair{"seg", segment}}) {
    app_.store->dispatch(
        store::Action("secretRuntime/setSecretValue",
                      Json{{"environmentId", "env-1"}, {"key", key}, {"value", value}}));
  }

  const auto post = [](Json body) {
    body["method"] = "POST";
    if (!body.contains("url")) body["url"] = "{{base}}/echo";
    return body;
  };
  const auto withAuth = [&post](Json auth) { return post(Json{{"auth", std::move(auth)}}); };
  const auto apiKey = [&withAuth](const char* in) {
    return withAuth({{"type", "none"},
                     {"apiKeyEnabled", true},
                     {"apiKey", {{"key", "X-Key"}, {"value", "{{token}}"}, {"in", in}}}});
  };
  const std::string graphQl = R"({"query":"query { me }","variables":{"auth":"{{token}}"}})";
  const Json textPart{
      {"key", "password"}, {"value", "{{token}}"}, {"type", "text"}, {"enabled", true}};
  struct Case {
    const char* where;
    Json request;
    std::string kept;  // what history shows in the value's place
  };
  const std::vector<Case> cases = {
      {"URL path", post({{"url", "{{base}}/echo/{{seg}}"}}), "/echo/{{seg}}"},
      {"URL path beside a path parameter",
       post({{"url", "{{base}}/echo/{id}/{{seg}}"}, {"pathParams", Json::array({row("id", "7")})}}),
       "/echo/7/{{seg}}"},
      {"query row", post({{"params", Json::array({row("q", "{{token}}")})}}), "{{token}}"},
      {"query row, inside other text", post({{"params", Json::array({row("q", "a-{{token}}-b")})}}),
       "a-{{token}}-b"},
      {"header", post({{"headers", Json::array({row("X-Trace", "{{token}}")})}}), "{{token}}"},
      {"credential header",
       post({{"headers", Json::array({row("Authorization", "Token {{token}}")})}}),
       "Token {{token}}"},
      {"URL-encoded row",
       post({{"bodyType", "x-www-form-urlencoded"},
             {"body", {{"urlencoded", Json::array({row("password", "{{token}}")})}}}}),
       "password={{token}}"},
      {"form-data text row",
       post({{"bodyType", "form-data"}, {"body", {{"formData", Json::array({textPart})}}}}),
       "password={{token}}"},
      {"raw body", post({{"bodyType", "raw"}, {"body", {{"raw", "secret={{token}}"}}}}),
       "secret={{token}}"},
      {"JSON body",
       post({{"bodyType", "json"}, {"body", {{"json", R"({"password":"{{token}}"})"}}}}),
       "{{token}}"},
      {"GraphQL body", post({{"bodyType", "json"}, {"body", {{"json", graphQl}}}}), "{{token}}"},
      {"bearer", withAuth({{"type", "bearer"}, {"bearerToken", "{{token}}"}}), "Bearer {{token}}"},
      {"basic credentials",
       withAuth({{"type", "basic"},
                 {"basicAuth", {{"username", "{{user}}"}, {"password", "{{token}}"}}}}),
       "{{AUTHORIZATION}}"},
      {"basic, encoded",
       withAuth({{"type", "basic"}, {"basicAuthMode", "encoded"}, {"basicAuthToken", "{{token}}"}}),
       "Basic {{token}}"},
      {"OAuth 2.0",
       withAuth(
           {{"type", "oauth2"}, {"oauth2", {{"accessToken", "{{token}}"}, {"tokenType", "MAC"}}}}),
       "MAC {{token}}"},
      {"API key in a header", apiKey("header"), "{{token}}"},
      {"API key in the query", apiKey("query"), "{{token}}"},
      {"API key in a cookie", apiKey("cookie"), "X-Key={{token}}"},
  };

  for (const auto& c : cases) {
    now_ += 5000;
    app_.store->dispatch(store::Action("history/clearHistory"));  // each case on its own
    load(c.request);
    const auto outcome = send();
    ASSERT_EQ(outcome.outcome, "sent") << c.where;
    ASSERT_EQ(outcome.response->metadata.status, 200) << c.where << outcome.response->body;

    // What the server got, with bodies and Basic credentials decoded.
    const auto decoded = [](const std::string& text) {
      auto bytes = platform::base64Decode(text);
      return bytes ? *bytes : std::string();
    };
    const auto echo = Json::parse(outcome.response->body);
    std::string received = echo.dump();
    received += decoded(echo.at("bodyBase64").get<std::string>());
    for (const auto& file : echo.at("files")) {
      received += decoded(file.at("contentBase64").get<std::string>());
    }
    const std::string authorization = seenHeader(outcome, "authorization");
    if (authorization.starts_with("Basic ")) {
      received += decoded(authorization.substr(6));
    }
    EXPECT_NE(received.find(forbidden), std::string::npos) << c.where << ": " << received;

    ASSERT_FALSE(history().empty()) << c.where;
    const std::string entry = Json(history().front()).dump();
    EXPECT_NE(entry.find(c.kept), std::string::npos) << c.where << ": " << entry;

    ASSERT_TRUE(persistence.flush().ok()) << c.where;
    std::string files = entry;
    for (const auto& file : std::filesystem::recursive_directory_iterator(dataDir.path())) {
      if (file.is_regular_file()) files += platform::testing::readBytes(file.path());
    }
    for (const std::string& leak : {forbidden, basicCredential, basicToken}) {
      EXPECT_EQ(files.find(leak), std::string::npos)
          << c.where << " left " << leak << ": " << entry;
    }
  }
}

TEST_F(SendFlowTest, CookiesSetByOneResponseGoWithTheNext) {
  load({{"url", TestServer::get().url("/set-cookie")}});
  EXPECT_EQ(send().outcome, "sent");
  const auto& jar = app_.store->get<store::CookieJarSlice>().state();
  ASSERT_EQ(jar.cookies.size(), 2U);
  EXPECT_EQ(jar.cookies[0].domain, "127.0.0.1");
  EXPECT_TRUE(jar.cookies[1].httpOnly);

  now_ += 1000;
  load({{"url", TestServer::get().url("/echo")},
        {"headers", Json::array({row("Cookie", "mine=0")})}});
  const auto outcome = send();
  ASSERT_EQ(outcome.outcome, "sent");
  EXPECT_EQ(seenHeader(outcome, "cookie"), "mine=0; a=1; b=2");
  for (const auto& [name, value] : history().front().request.headers) {
    if (name == "Cookie") {
      EXPECT_EQ(value.find("a=1"), std::string::npos) << "jar cookies unrecorded";
    }
  }

  app_.store->dispatch(store::Action("cookieJar/toggleCookieJar"));
  now_ += 1000;
  load({{"url", TestServer::get().url("/echo")}});
  EXPECT_EQ(seenHeader(send(), "cookie"), "") << "a switched-off jar sends nothing";
}

TEST_F(SendFlowTest, AutoSendSuccessNoticeOnlyForAutoSend) {
  load({{"url", TestServer::get().url("/echo")}});
  EXPECT_EQ(send({.autoSend = true}).outcome, "sent");
  ASSERT_EQ(notices_.size(), 1U);
  EXPECT_EQ(notices_[0].level, "success");
  EXPECT_EQ(notices_[0].message, "You just called a real API! Explore the response below.");
  EXPECT_EQ(notices_[0].duration, 5);
  now_ += 1000;
  EXPECT_EQ(send().outcome, "sent");
  EXPECT_EQ(notices_.size(), 1U);
}

TEST_F(SendFlowTest, CancelEndsTheSendAndTheReplyIsStillRecorded) {
  load({{"url", TestServer::get().url("/never")}});
  std::optional<SendOutcome> outcome;
  flow_.sendCurrentRequest({}, [&](SendOutcome o) { outcome = std::move(o); });
  EXPECT_TRUE(flow_.loading());
  flow_.cancelCurrentRequest();
  EXPECT_FALSE(flow_.loading());
  EXPECT_EQ(messages(), (std::vector<std::string>{"info: Request cancelled"}));
  pumpUntil([&] { return outcome.has_value(); });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->outcome, "cancelled");
  ASSERT_TRUE(outcome->response);
  EXPECT_EQ(outcome->response->metadata.status, 0);
  EXPECT_EQ(history().size(), 1U);
  flow_.cancelCurrentRequest();
  EXPECT_EQ(notices_.size(), 1U) << "nothing running, nothing to say";
}

TEST_F(SendFlowTest, OverlappingSendsEachFinishOnce) {
  load({{"url", TestServer::get().url("/slow")}, {"params", Json::array({row("ms", "300")})}});
  std::optional<SendOutcome> slow;
  flow_.sendCurrentRequest({}, [&](SendOutcome o) { slow = std::move(o); });
  now_ += 50;
  load({{"url", TestServer::get().url("/echo")}});
  const auto fast = send();
  EXPECT_EQ(fast.outcome, "sent");
  EXPECT_FALSE(flow_.loading()) << "the first to finish ends the send state";
  pumpUntil([&] { return slow.has_value(); });
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->outcome, "sent");
  ASSERT_EQ(history().size(), 2U);
  EXPECT_EQ(history()[0].id, slow->entryId) << "newest first";
}

}  // namespace
}  // namespace vorlent::engine

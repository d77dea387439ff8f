/*
 * Checks how recorded history is filtered and how one entry is turned back into a request that can
 * be edited. Filters arrive as JSON, are parsed into a checked form, and are then applied to a
 * small fixed list whose entries differ in the traits the filters look at. The rebuild tests start
 * from a single entry and look at where its headers, parameters, body and authorization end up.
 */
#include "engine/history_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::engine {
namespace {

using store::Json;

// An empty status means none was recorded, which the filters treat differently from a recorded 0.
model::HistoryEntry entry(const char* id, std::int64_t timestamp, const char* method,
                          const char* url, std::optional<std::int64_t> status) {
  model::HistoryEntry e;
  e.id = id;
  e.timestamp = timestamp;
  e.request.method = method;
  e.request.url = url;
  e.status = status;
  return e;
}

// Listed newest first, from timestamp 6000 down to 1000, so the default result has this same order
// and newestFirst false gives its exact reverse.
std::vector<model::HistoryEntry> sample() {
  auto ok = entry("ok", 5000, "GET", "https://api.test/users", 200);
  ok.isFavorite = true;
  ok.tags = std::vector<std::string>{"collection:Smoke"};
  auto moved = entry("moved", 4000, "GET", "https://api.test/old", 301);
  auto missing = entry("missing", 3000, "DELETE", "https://api.test/users/9", 404);
  missing.notes = "Flaky on Mondays";
  auto broken = entry("broken", 2000, "POST", "https://api.test/orders", 503);
  auto failed = entry("failed", 1000, "POST", "https://other.test/x", std::nullopt);
  auto offline = entry("offline", 6000, "GET", "http://localhost:1/", 0);
  offline.isFavorite = false;
  return {offline, ok, moved, missing, broken, failed};
}

// Reduces entries to their ids, so one comparison covers both selection and order.
std::vector<std::string> ids(const std::vector<model::HistoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

TEST(HistoryQuery, FiltersAndOrder) {
  struct Case {
    const char* filters;
    std::vector<std::string> expected;
  };
  // Both time bounds are inclusive: 2000 to 4000 keeps "broken" at 2000 and "moved" at 4000. One
  // shared tag is enough, and different filters must all hold. Null, an empty string and an empty
  // tag list each count as no filter. Search ignores case, while method does not.
  const std::vector<Case> cases = {
      {"{}", {"offline", "ok", "moved", "missing", "broken", "failed"}},
      {R"({"newestFirst": false})", {"failed", "broken", "missing", "moved", "ok", "offline"}},
      {R"({"favoritesOnly": true})", {"ok"}},
      {R"({"search": "USERS"})", {"ok", "missing"}},
      {R"({"search": "post"})", {"broken", "failed"}},  // the method
      {R"({"search": "404"})", {"missing"}},
      {R"({"search": "smoke"})", {"ok"}},         // a tag
      {R"({"search": "mondays"})", {"missing"}},  // the notes
      {R"({"method": "POST"})", {"broken", "failed"}},
      {R"({"method": "post"})", {}},                                 // exact
      {R"({"status": "errors"})", {"missing", "broken", "failed"}},  // not status 0
      {R"({"status": "2xx"})", {"ok"}},
      {R"({"status": "3xx"})", {"moved"}},
      {R"({"status": "5xx"})", {"broken"}},
      {R"({"from": 2000, "to": 4000})", {"moved", "missing", "broken"}},
      {R"({"tags": ["collection:Smoke", "other"]})", {"ok"}},
      {R"({"tags": []})", {"offline", "ok", "moved", "missing", "broken", "failed"}},
      {R"({"search": "api", "method": "GET", "status": "2xx", "favoritesOnly": true})", {"ok"}},
      {R"({"method": null, "status": "", "search": null})",
       {"offline", "ok", "moved", "missing", "broken", "failed"}},
  };
  const auto entries = sample();
  for (const auto& c : cases) {
    const auto filters = parseHistoryFilters(Json::parse(c.filters));
    // Must stop here on failure, since the next line dereferences the parsed filters.
    ASSERT_TRUE(filters.ok()) << c.filters << ": " << filters.message();
    EXPECT_EQ(ids(filterHistory(entries, *filters)), c.expected) << c.filters;
  }
}

TEST(HistoryQuery, BadFiltersAreRefused) {
  // Each text is valid JSON, so the refusal comes from parseHistoryFilters: an unlisted status
  // class, three values of the wrong type, and a top level that is not an object.
  for (const char* bad : {R"({"status": "6xx"})", R"({"search": 4})", R"({"tags": [1]})",
                          R"({"from": "yesterday"})", R"([])"}) {
    EXPECT_FALSE(parseHistoryFilters(Json::parse(bad)).ok()) << bad;
  }
}

TEST(HistoryQuery, UseRequestRebuildsAnEditableRequest) {
  auto e = entry("e", 1, "PUT", "https://api.test/items?x=1", 200);
  // The lower-case name shows that the header is found whatever its case.
  e.request.headers = {{"Content-Type", "application/json"}, {"authorization", "Bearer {{token}}"}};
  e.request.params = model::HistoryParams(model::TextMap{{"x", "1"}});
  e.request.body = R"({"a":1})";
  const auto spec = requestFromHistory(e);
  EXPECT_FALSE(spec.id.empty());
  EXPECT_NE(spec.id, e.id);
  EXPECT_EQ(spec.method, "PUT");
  // The query stays in the URL even though x also becomes a parameter row.
  EXPECT_EQ(spec.url, "https://api.test/items?x=1");
  ASSERT_EQ(spec.headers.size(), 1U) << "the Authorization header becomes the authentication";
  EXPECT_EQ(spec.headers[0].key, "Content-Type");
  EXPECT_EQ(spec.headers[0].enabled, true);
  ASSERT_EQ(spec.params.size(), 1U);
  EXPECT_EQ(spec.params[0].key, "x");
  EXPECT_EQ(spec.params[0].enabled, true);
  EXPECT_TRUE(spec.pathParams.empty());
  EXPECT_EQ(spec.bodyType, "json");
  EXPECT_EQ(spec.body.json, R"({"a":1})");
  // The body text fills both fields, so the raw form holds it too although the type is json.
  EXPECT_EQ(spec.body.raw, R"({"a":1})");
  EXPECT_EQ(spec.auth.type, "bearer");
  // The scheme word is cut off and the template is kept unresolved.
  EXPECT_EQ(spec.auth.bearerToken, "{{token}}");
}

TEST(HistoryQuery, UseRequestAuthenticationFromTheStoredHeader) {
  struct Case {
    std::optional<std::string> authorization;
    std::string type;
  };
  const std::vector<Case> cases = {
      {"Basic dXNlcjpwYXNz", "basic"}, {"Bearer abc", "bearer"}, {"Digest x", "none"},
      {"bearer abc", "none"},  // the scheme as recorded, letter for letter
      {std::nullopt, "none"},
  };
  for (const auto& c : cases) {
    auto e = entry("e", 1, "GET", "https://api.test/", 200);
    if (c.authorization) e.request.headers = {{"Authorization", *c.authorization}};
    // Parameters can be recorded as rows as well as a map; here the row form is empty.
    e.request.params = model::HistoryParams(std::vector<model::KeyValueRow>{});
    const auto spec = requestFromHistory(e);
    EXPECT_EQ(spec.auth.type, c.type) << c.authorization.value_or("<none>");
    // The Authorization header is removed even when its scheme is not taken over: "Digest x" gives
    // type "none" and no header row.
    EXPECT_TRUE(spec.headers.empty());
    EXPECT_EQ(spec.bodyType, "none");
    // With no body recorded the type is "none", yet the JSON field still holds an empty object.
    EXPECT_EQ(spec.body.json, "{}");
    if (c.type == "basic") {
      EXPECT_EQ(spec.auth.basicAuthOrDefault().username, "");
      EXPECT_EQ(spec.auth.basicAuthOrDefault().password, "") << "credentials are entered again";
    }
  }
}

}  // namespace
}  // namespace vorlent::engine

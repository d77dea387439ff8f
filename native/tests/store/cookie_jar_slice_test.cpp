/*
 * Drives the cookie jar from both ends: the free functions that parse a Set-Cookie header and
 * match a domain to a host, and the slice that stores the results through reduced actions. Table
 * tests cover the parsing, then fixture tests feed headers and manager actions into one jar and
 * read its state or JSON back. The jar takes its time from a variable the tests set, so timestamps
 * are exact. Throughout, a cookie is identified by name, domain and path together, and the sorted
 * domain list has to follow the cookies as they come and go.
 */
#include "store/cookie_jar_slice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorlent::store {
namespace {

TEST(CookieParsing, OneSetCookieValue) {
  struct Case {
    const char* header;
    const char* host;
    std::optional<Json> expected;  // the fields that matter; nothing when ignored
  };
  // Attributes end at semicolons, so the comma inside the Expires date survives, and only the
  // first equals sign splits name from value, which keeps the padding of dGVzdA==. A Domain that
  // does not cover the host refuses the whole cookie: ample.com is a plain suffix of example.com
  // but starts inside a label. API.TEST is refused for api.test because case is not folded here.
  const std::vector<Case> cases = {
      {"sid=abc; Path=/; HttpOnly", "api.test",
       Json{{"name", "sid"},
            {"value", "abc"},
            {"domain", "api.test"},
            {"path", "/"},
            {"httpOnly", true},
            {"secure", false}}},
      {" token = dGVzdA== ; secure", "api.test",
       Json{{"name", "token"}, {"value", "dGVzdA=="}, {"secure", true}}},
      {"a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60", "api.test",
       Json{{"expires", "Wed, 21 Oct 2015 07:28:00 GMT"}}},
      {"a=1; path=; domain=", "api.test", Json{{"path", "/"}, {"domain", "api.test"}}},
      {"a=1; Path=/api", "api.test", Json{{"path", "/api"}}},
      {"flag", "api.test", Json{{"name", "flag"}, {"value", ""}}},
      {"a=1; SameSite=Strict", "api.test", Json{{"sameSite", "Strict"}}},
      {"a=1; SameSite=lax", "api.test", Json{{"sameSite", nullptr}}},
      {"a=1; Domain=.example.com", "api.example.com", Json{{"domain", ".example.com"}}},
      {"a=1; Domain=example.com", "example.com", Json{{"domain", "example.com"}}},
      {"a=1; Domain=.example.com", "example.com", Json{{"domain", ".example.com"}}},
      {"a=1; Domain=other.com", "api.example.com", std::nullopt},
      {"a=1; Domain=ample.com", "example.com", std::nullopt},
      {"a=1; Domain=API.TEST", "api.test", std::nullopt},
      {"=orphan", "api.test", std::nullopt},
      {"", "api.test", std::nullopt},
      {"  ; Path=/", "api.test", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto cookie = parseSetCookie(c.header, c.host);
    // A fatal check, because the loop below dereferences expected: once both sides agree, a parsed
    // cookie guarantees that expected holds a value.
    ASSERT_EQ(cookie.has_value(), c.expected.has_value()) << c.header;
    if (!cookie) continue;
    const Json json = *cookie;
    for (const auto& [key, value] : c.expected->items()) {
      // A null in the table means the key must be absent, as for SameSite=lax, whose spelling is
      // not accepted.
      if (value.is_null()) {
        EXPECT_FALSE(json.contains(key)) << c.header << " " << key;
      } else {
        // The null default makes a missing key fail the comparison instead of throwing.
        EXPECT_EQ(json.value(key, Json()), value) << c.header << " " << key;
      }
    }
  }
}

TEST(CookieParsing, DomainCover) {
  struct Case {
    const char* domain;
    const char* host;
    bool covers;
  };
  // One leading dot is ignored, and the rest must equal the host or end it right after a dot. So
  // badexample.com fails on the letter before the match, and ..example.com fails because one of
  // its two dots remains.
  const std::vector<Case> cases = {
      {"example.com", "example.com", true},     {".example.com", "example.com", true},
      {".example.com", "a.example.com", true},  {"example.com", "a.b.example.com", true},
      {"example.com", "badexample.com", false}, {"a.example.com", "example.com", false},
      {"..example.com", "example.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(domainCovers(c.domain, c.host), c.covers) << c.domain << " / " << c.host;
  }
}

class CookieJarTest : public ::testing::Test {
 protected:
  std::int64_t now = 1000;
  // The lambda reads now at the moment the jar asks for the time, so assigning to now between
  // actions moves the clock.
  CookieJarSlice jar{[this] { return now; }};

  // Returns what reduce reports, which is false when the header's cookie is refused for this host.
  bool fromHeader(const std::string& header, const std::string& host) {
    return jar.reduce(
        {"cookieJar/addCookiesFromHeader", Json{{"cookieString", header}, {"domain", host}}});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : jar.state().cookies) out.push_back(c.name + "@" + c.domain + c.path);
    return out;
  }
};

TEST_F(CookieJarTest, StoredCookieShape) {
  // Comparing dumped text rather than Json values also pins the order of the keys in the stored
  // form.
  EXPECT_EQ(jar.toJson().dump(), R"({"cookies":[],"domains":[],"enabled":true})");
  fromHeader("sid=abc; Expires=Wed, 21 Oct 2015 07:28:00 GMT; SameSite=None; Secure", "api.test");
  Json cookie = jar.toJson()["cookies"][0];
  EXPECT_EQ(cookie["id"].get<std::string>().size(), 36U);
  // The id is generated, so only its length is checked before it is taken out of the exact
  // comparison.
  cookie.erase("id");
  EXPECT_EQ(
      cookie.dump(),
      R"({"name":"sid","value":"abc","domain":"api.test","path":"/","expires":"Wed, 21 Oct 2015 07:28:00 GMT","httpOnly":false,"secure":true,"sameSite":"None","createdAt":1000,"updatedAt":1000})");
}

TEST_F(CookieJarTest, SameIdentityReplacesInPlaceAsANewVersion) {
  fromHeader("a=1", "b.test");
  fromHeader("b=1", "b.test");
  fromHeader("a=1; Path=/x", "b.test");
  // Copied as a string because the cookie at this index is replaced further down.
  const std::string firstId = jar.state().cookies[0].id;
  now = 2000;
  // A server removing a cookie sends a past date: the stored version is replaced, not dropped.
  fromHeader("a=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "b.test");
  EXPECT_EQ(names(), (std::vector<std::string>{"a@b.test/", "b@b.test/", "a@b.test/x"}));
  const JarCookie& a = jar.state().cookies[0];
  EXPECT_EQ(a.value, "gone");
  EXPECT_EQ(a.expires, "Thu, 01 Jan 1970 00:00:00 GMT");
  // The replacement keeps the position in the list but is a new record, with a fresh id and both
  // timestamps taken from the new time.
  EXPECT_NE(a.id, firstId);
  EXPECT_EQ(a.createdAt, 2000);
  EXPECT_EQ(a.updatedAt, 2000);
}

TEST_F(CookieJarTest, DomainsStaySortedAndDistinct) {
  fromHeader("a=1", "zeta.test");
  fromHeader("a=1", "alpha.test");
  fromHeader("b=1", "zeta.test");
  fromHeader("c=1; Domain=.alpha.test", "www.alpha.test");
  // The dotted and undotted forms count as two domains, and the dot sorts before the letters. The
  // second cookie for zeta.test adds no second entry.
  EXPECT_EQ(jar.state().domains,
            (std::vector<std::string>{".alpha.test", "alpha.test", "zeta.test"}));
  EXPECT_FALSE(fromHeader("d=1; Domain=zeta.test", "alpha.test"));
  EXPECT_EQ(jar.state().cookies.size(), 4U);
}

TEST_F(CookieJarTest, ManagerActionsKeepDomainsInStep) {
  fromHeader("a=1", "one.test");
  fromHeader("b=1", "one.test");
  fromHeader("c=1", "two.test");
  // Both are copies, so their ids and fields stay usable after the actions below change the jar.
  const JarCookie a = jar.state().cookies[0];
  const JarCookie c = jar.state().cookies[2];

  Json moved = a;
  moved["domain"] = "three.test";
  now = 5000;
  // The cookie is found by its id, so its domain can change while id and createdAt stay; only
  // updatedAt moves to 5000. The cookie named b still holds one.test in the domain list.
  EXPECT_TRUE(jar.reduce({"cookieJar/updateCookie", moved}));
  EXPECT_EQ(jar.state().cookies[0].domain, "three.test");
  EXPECT_EQ(jar.state().cookies[0].id, a.id);
  EXPECT_EQ(jar.state().cookies[0].createdAt, a.createdAt);
  EXPECT_EQ(jar.state().cookies[0].updatedAt, 5000);
  EXPECT_EQ(jar.state().domains, (std::vector<std::string>{"one.test", "three.test", "two.test"}));

  // Turns c into b on one.test with path /, which is exactly the identity the second cookie
  // already has.
  Json clash = c;
  clash["name"] = "b";
  clash["domain"] = "one.test";
  EXPECT_FALSE(jar.reduce({"cookieJar/updateCookie", clash}))
      << "would give two cookies one identity";

  // The payload is the bare id. No other cookie uses two.test, so that domain leaves the list too.
  jar.reduce({"cookieJar/deleteCookie", c.id});
  EXPECT_EQ(jar.state().domains, (std::vector<std::string>{"one.test", "three.test"}));

  jar.reduce({"cookieJar/clearDomainCookies", "one.test"});
  EXPECT_EQ(names(), std::vector<std::string>{"a@three.test/"});
  EXPECT_EQ(jar.state().domains, std::vector<std::string>{"three.test"});

  // Path and timestamps are left out of the payload, so the slice has to fill them in: / and the
  // current 5000.
  jar.reduce({"cookieJar/addCookie", Json{{"name", "m"}, {"value", "v"}, {"domain", "four.test"}}});
  EXPECT_EQ(jar.state().cookies.back().path, "/");
  EXPECT_EQ(jar.state().cookies.back().createdAt, 5000);
  EXPECT_FALSE(jar.reduce({"cookieJar/addCookie", Json{{"name", ""}, {"domain", "x"}}}));

  jar.reduce({"cookieJar/toggleCookieJar"});
  EXPECT_FALSE(jar.state().enabled);
  jar.reduce({"cookieJar/clearAllCookies"});
  EXPECT_TRUE(jar.state().cookies.empty());
  EXPECT_TRUE(jar.state().domains.empty());
}

TEST_F(CookieJarTest, ImportUpsertsCookiesUnchanged) {
  fromHeader("a=1", "one.test");
  const Json payload = Json::parse(R"({
    "cookies": [
      {"id": "imp-1", "name": "a", "value": "2", "domain": "one.test", "path": "/",
       "httpOnly": false, "secure": false, "createdAt": 1, "updatedAt": 2},
      {"id": "imp-2", "name": "z", "value": "", "domain": "b.test", "path": "/",
       "httpOnly": true, "secure": false, "createdAt": 3, "updatedAt": 4},
      {"id": "bad", "name": ""}
    ],
    "domains": ["c.test"]
  })");
  // The first imported cookie has the identity of the stored one and replaces it, taking over id
  // imp-1 and its old timestamps. The entry without a name is skipped, and c.test is listed
  // although no cookie uses it.
  jar.reduce({"cookieJar/importCookies", payload});
  ASSERT_EQ(jar.state().cookies.size(), 2U);
  EXPECT_EQ(jar.toJson()["cookies"][0], payload["cookies"][0]);
  EXPECT_EQ(jar.toJson()["cookies"][1], payload["cookies"][1]);
  EXPECT_EQ(jar.state().domains, (std::vector<std::string>{"b.test", "c.test", "one.test"}));
}

TEST_F(CookieJarTest, RestoreListsEveryCookieDomain) {
  // The entry whose name is a number is dropped without failing the restore. The repeated a.test
  // collapses to one entry, and z.test is added because a restored cookie needs it.
  ASSERT_TRUE(jar.restoreFrom(Json::parse(R"({
    "cookies": [{"id": "1", "name": "a", "value": "1", "domain": "z.test", "path": "/"},
                {"name": 7}],
    "domains": ["a.test", "a.test"],
    "enabled": false})")));
  EXPECT_EQ(jar.state().cookies.size(), 1U);
  EXPECT_EQ(jar.state().domains, (std::vector<std::string>{"a.test", "z.test"}));
  EXPECT_FALSE(jar.state().enabled);
}

}  // namespace
}  // namespace vorlent::store

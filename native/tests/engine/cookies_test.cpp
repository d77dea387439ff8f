/*
 * Checks which stored cookies go out with a request and how received cookie headers get into the
 * jar. The matching and splitting tests call the functions directly on hand-built values. The
 * fixture tests take the longer path: header text is split, each piece is dispatched to a store,
 * and the slice state is read back or matched against a URL. The last test follows a send up to a
 * captured transport call. Expiry is judged against one fixed instant, so results do not depend on
 * the day of the run.
 */
#include "engine/cookies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/app_store.h"
#include "store/manual_executor.h"

namespace vorlent::engine {
namespace {

// 2026-12-15, well after the 2015 dates below and before the 2099 ones.
constexpr std::int64_t kNow = 1797292800000;

// The defaults give a root path, no secure flag and no expiry, so a case spells out only what it
// varies.
store::JarCookie cookie(std::string domain, std::string path = "/", bool secure = false,
                        std::optional<std::string> expires = std::nullopt) {
  store::JarCookie c;
  c.name = "sid";
  c.value = "1";
  c.domain = std::move(domain);
  c.path = std::move(path);
  c.secure = secure;
  c.expires = std::move(expires);
  return c;
}

TEST(CookieMatch, DomainPathSecureAndExpiry) {
  struct Case {
    const char* what;
    store::JarCookie cookie;
    const char* url;
    bool matches;
  };
  // Near misses sit beside the matches to pin the boundaries: a domain must match at a dot and a
  // path at a slash. So "/api" takes "/api/users" but not "/apiv2", and ".example.com" takes
  // "a.b.example.com" but not "notexample.com".
  const std::vector<Case> cases = {
      {"same host", cookie("api.example.com"), "https://api.example.com/x", true},
      {"a host cookie also reaches its subdomains", cookie("example.com"),
       "https://api.example.com/", true},
      {"leading dot, subdomain", cookie(".example.com"), "https://a.b.example.com/", true},
      {"leading dot, the parent itself", cookie(".example.com"), "https://example.com/", true},
      {"same letters without the dot", cookie(".example.com"), "https://notexample.com/", false},
      {"other host", cookie("example.com"), "https://example.org/", false},
      {"path equal", cookie("h.test", "/api"), "http://h.test/api", true},
      {"path below", cookie("h.test", "/api"), "http://h.test/api/users", true},
      {"path sharing a prefix only", cookie("h.test", "/api"), "http://h.test/apiv2", false},
      {"path with trailing slash", cookie("h.test", "/api/"), "http://h.test/api/x", true},
      {"path above the cookie's", cookie("h.test", "/api"), "http://h.test/", false},
      {"empty path is root", cookie("h.test", ""), "http://h.test/deep/down", true},
      {"query is not path", cookie("h.test", "/a"), "http://h.test/b?p=/a", false},
      {"secure over https", cookie("h.test", "/", true), "https://h.test/", true},
      {"secure over http", cookie("h.test", "/", true), "http://h.test/", false},
      {"expired", cookie("h.test", "/", false, "Wed, 21 Oct 2015 07:28:00 GMT"), "http://h.test/",
       false},
      {"not yet expired", cookie("h.test", "/", false, "Thu, 01 Jan 2099 00:00:00 GMT"),
       "http://h.test/", true},
      {"unreadable date never expires", cookie("h.test", "/", false, "someday"), "http://h.test/",
       true},
      {"empty URL", cookie("h.test"), "", false},
      {"unparsable URL", cookie("h.test"), "http://", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cookieMatches(c.cookie, c.url, kNow), c.matches) << c.what;
  }
}

TEST(CookieMatch, JarOrderAndSwitchedOffJar) {
  store::CookieJarState jar;
  auto a = cookie("h.test");
  a.name = "a";
  auto b = cookie("other.test");
  b.name = "b";
  auto c = cookie("h.test", "/x");
  c.name = "c";
  // The trailing "=" must come out unchanged, giving "c=3=" in the header.
  c.value = "3=";
  // The cookie that does not match stands in the middle, so dropping it must leave the other two
  // in jar order.
  jar.cookies = {a, b, c};
  EXPECT_EQ(cookieHeaderValue(matchingCookies(jar, "http://h.test/x/y", kNow)), "a=1; c=3=");
  // The URL is the one that just matched two cookies, so only the flag can empty the result.
  jar.enabled = false;
  EXPECT_TRUE(matchingCookies(jar, "http://h.test/x/y", kNow).empty());
}

// A comma splits only when a blank, a token and "=" follow it. In the first case "Wed," is
// followed by "21 Oct", where the token ends without "=", so the date stays whole; the later comma
// is followed by "b=" and splits.
TEST(SetCookieSplit, CommasOfDatesStayInside) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT, b=2",
       {"a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "b=2"}},
      {"a=1, b=2,  c=3", {"a=1", "b=2", "c=3"}},
      {"a=1,b=2", {"a=1,b=2"}},        // no blank after the comma: not a split point
      {"a=1, (b)=2", {"a=1, (b)=2"}},  // separators are not token characters
      {"a=1, b", {"a=1, b"}},          // no "=" after the token
      {"", {}},
      {"   ", {}},
      {" a=1 ", {"a=1"}},
      // Folded header text is trimmed of every ASCII space, as the jar trims its attributes.
      {"a=1\f, b=2\v\r\n", {"a=1", "b=2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitSetCookieText(c.text), c.pieces) << c.text;
  // A header held as a list keeps its order, and the empty entry adds no piece.
  EXPECT_EQ(splitSetCookieHeader(model::HeaderValue(std::vector<std::string>{"a=1", "", "b=2"})),
            (std::vector<std::string>{"a=1", "b=2"}));
}

// The header pieces as the send stores them, through the real slice.
class JarFromHeaders : public ::testing::Test {
 protected:
  // Dispatches one action per piece, in header order. The host serves as the cookie's domain when
  // the piece names none.
  void receive(const std::string& header, const std::string& host) {
    for (auto& piece : splitSetCookieText(header)) {
      app_.store->dispatch(store::Action("cookieJar/addCookiesFromHeader",
                                         store::Json{{"cookieString", piece}, {"domain", host}}));
    }
  }
  const store::CookieJarState& jar() const {
    return app_.store->get<store::CookieJarSlice>().state();
  }

  // The store's clock returns the same instant the tests pass to matchingCookies.
  store::AppStore app_ = store::createAppStore([] { return kNow; });
};

TEST_F(JarFromHeaders, FoldedHeaderWithExpiresYieldsBothCookies) {
  receive("a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT, b=2", "h.test");
  ASSERT_EQ(jar().cookies.size(), 2U);
  EXPECT_EQ(jar().cookies[0].expires, "Wed, 21 Oct 2015 07:28:00 GMT");
  EXPECT_EQ(cookieHeaderValue(matchingCookies(jar(), "http://h.test/", kNow)), "b=2")
      << "the expired one is kept but never sent";
}

TEST_F(JarFromHeaders, AttributesAndIdentity) {
  // Only the first "=" parts name from value, so the padding in "YWJj==" survives.
  receive("tok=YWJj==; Path=/; HttpOnly; SameSite=lax", "h.test");
  receive("other=1; samesite=Strict; secure", "h.test");
  ASSERT_EQ(jar().cookies.size(), 2U);
  EXPECT_EQ(jar().cookies[0].value, "YWJj==");
  EXPECT_TRUE(jar().cookies[0].httpOnly);
  EXPECT_FALSE(jar().cookies[0].sameSite) << "the value is case-sensitive";
  EXPECT_EQ(jar().cookies[1].sameSite, "Strict") << "the attribute name is not";
  EXPECT_TRUE(jar().cookies[1].secure);

  // Held as a copy, because the next receive replaces the cookie this id belongs to.
  const std::string firstId = jar().cookies[0].id;
  // Name, host and path equal those of the first cookie, so the count stays at two and index 0
  // holds the new value under a new id.
  receive("tok=new; Path=/", "h.test");
  ASSERT_EQ(jar().cookies.size(), 2U);
  EXPECT_EQ(jar().cookies[0].value, "new") << "replaced where it stood";
  EXPECT_NE(jar().cookies[0].id, firstId);
}

// A Domain attribute that does not cover the sending host drops the cookie, as with b. An empty
// one counts as absent, so c falls back to the host.
TEST_F(JarFromHeaders, DomainAttributeMustCoverTheHost) {
  receive("a=1; Domain=.example.com", "api.example.com");
  receive("b=2; Domain=example.org", "api.example.com");
  receive("c=3; Domain=", "api.example.com");
  ASSERT_EQ(jar().cookies.size(), 2U);
  EXPECT_EQ(jar().cookies[0].domain, ".example.com");
  EXPECT_EQ(jar().cookies[1].domain, "api.example.com");
  EXPECT_EQ(jar().domains, (std::vector<std::string>{".example.com", "api.example.com"}));
  EXPECT_EQ(cookieHeaderValue(matchingCookies(jar(), "https://www.example.com/", kNow)), "a=1");
}

// What a redirect to another origin gets from the jar: its own match for that URL, from the jar
// as it was when the send started.
TEST_F(JarFromHeaders, RedirectsAskACopyOfTheJar) {
  receive("first=1", "first.test");
  receive("other=2", "other.test");
  receive("secure=3; Secure", "other.test");
  store::ManualExecutor executor;
  transport::SendRequestOptions sent;
  // Stands in for the transport: it keeps the options and never calls the reply. The test does not
  // drive the executor itself, so the checks below rely on this running before sendWithCookies
  // returns.
  const SendFunction capture = [&](transport::SendRequestOptions options, ReplyCallback) {
    sent = std::move(options);
    return transport::AbortHandle();
  };
  transport::SendRequestOptions options;
  options.url = "http://first.test/x";
  options.headers = {{"Cookie", "mine=0"}};
  sendWithCookies(
      *app_.store, executor, capture, options, [](model::ResponseRecord) {}, [] { return kNow; });
  // The handwritten Cookie row stays first and untouched; the jar's cookies follow as a second
  // row.
  EXPECT_EQ(sent.headers,
            (std::vector<transport::OptionRow>{{"Cookie", "mine=0"}, {"Cookie", "first=1"}}));
  ASSERT_TRUE(sent.jarCookies.forUrl);

  // Added after the send began. If forUrl read the live jar, the first case below would also
  // contain "later=4".
  receive("later=4", "other.test");
  struct Case {
    std::string url;
    std::string cookies;
  };
  const std::vector<Case> cases = {
      {"http://other.test/a", "other=2"},
      {"https://other.test/a", "other=2; secure=3"},
      {"http://first.test/back", "first=1"},
      {"http://third.test/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(sent.jarCookies.forUrl(c.url), c.cookies) << c.url;

  // A switched-off jar answers nothing, not even for redirects.
  app_.store->dispatch(store::Action("cookieJar/toggleCookieJar", store::Json()));
  // The capture overwrites sent as a whole, so a forUrl left from the first send cannot show up in
  // the checks below.
  sendWithCookies(
      *app_.store, executor, capture, options, [](model::ResponseRecord) {}, [] { return kNow; });
  EXPECT_EQ(sent.headers, options.headers);
  EXPECT_FALSE(sent.jarCookies.forUrl);
}

}  // namespace
}  // namespace vorlent::engine

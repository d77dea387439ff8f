#include "serve/access_guard.h"

#include <gtest/gtest.h>

namespace vorlent::serve {
namespace {

const std::string kToken(64, 'a');

// Owns its texts: RequestFacts only views them.
struct Texts {
  // The cases fill these by position and all six have the same type, so reordering them still
  // compiles while the cases then test the wrong field.
  std::string method, path, host, origin, queryToken, headerToken;
  // Cases that are only about access leave this out and so declare an empty body.
  std::int64_t contentLength = 0;
};

// The result points into the strings of `t` and must not outlive it; both callers use it up within
// the same expression.
RequestFacts factsOf(const Texts& t) {
  return RequestFacts{t.method,     t.path,        t.host,         t.origin,
                      t.queryToken, t.headerToken, t.contentLength};
}

struct AccessCase {
  // Printed when a case fails, since the generated test names carry only an index.
  const char* what;
  Texts texts;
  Access expected;
};

class AccessGuardTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessGuardTest, Decides) {
  const AccessPolicy policy = loopbackPolicy("127.0.0.1", 4321, kToken);
  EXPECT_EQ(checkAccess(policy, factsOf(GetParam().texts)), GetParam().expected) << GetParam().what;
}

const std::string kApi = "/api/invoke";

INSTANTIATE_TEST_SUITE_P(
    Serve, AccessGuardTest,
    ::testing::Values(
        AccessCase{
            "token in header", {"POST", kApi, "127.0.0.1:4321", "", "", kToken}, Access::Allowed},
        AccessCase{"token in query",
                   {"GET", "/api/events", "localhost:4321", "", kToken, ""},
                   Access::Allowed},
        AccessCase{"own origin",
                   {"POST", kApi, "127.0.0.1:4321", "http://127.0.0.1:4321", "", kToken},
                   Access::Allowed},
        AccessCase{"page files need no token",
                   {"GET", "/", "127.0.0.1:4321", "", "", ""},
                   Access::Allowed},
        AccessCase{"no token", {"POST", kApi, "127.0.0.1:4321", "", "", ""}, Access::MissingToken},
        AccessCase{"any api path needs it",
                   {"GET", "/api/other", "127.0.0.1:4321", "", "", ""},
                   Access::MissingToken},
        AccessCase{"token of another length",
                   {"POST", kApi, "127.0.0.1:4321", "", "", kToken + "0"},
                   Access::MissingToken},
        AccessCase{"rebinding host name",
                   {"POST", kApi, "evil.example:4321", "", "", kToken},
                   Access::WrongHost},
        AccessCase{"page files under a rebinding name",
                   {"GET", "/", "evil.example:4321", "", "", ""},
                   Access::WrongHost},
        AccessCase{
            "other port", {"POST", kApi, "127.0.0.1:4322", "", "", kToken}, Access::WrongHost},
        AccessCase{"no host header", {"POST", kApi, "", "", "", kToken}, Access::WrongHost},
        AccessCase{"foreign origin",
                   {"POST", kApi, "127.0.0.1:4321", "http://evil.example", "", kToken},
                   Access::ForeignOrigin},
        AccessCase{"null origin",
                   {"POST", kApi, "127.0.0.1:4321", "null", "", kToken},
                   Access::ForeignOrigin}));

TEST(ScreenRequest, AnswersFromTheHeadersAlone) {
  AccessPolicy policy = loopbackPolicy("127.0.0.1", 4321, kToken);
  // A small limit puts the boundary between two plain numbers: 1000 passes and 1001 is refused.
  // Only the declared length is compared, so no case needs a real body.
  policy.maxBodyBytes = 1000;
  const std::string host = "127.0.0.1:4321";
  struct Case {
    const char* what;
    Texts texts;
    unsigned status;
  };
  // Access is decided before size: an oversized call without its token gets 403, and the same call
  // with the token gets 413.
  const Case cases[] = {
      {"a call within the limit", {"POST", kApi, host, "", "", kToken, 1000}, 0},
      {"a call past the limit", {"POST", kApi, host, "", "", kToken, 1001}, 413},
      {"a refused call past the limit", {"POST", kApi, host, "", "", "", 1001}, 403},
      {"events", {"GET", "/api/events", host, "", kToken, ""}, 0},
      {"events by POST", {"POST", "/api/events", host, "", kToken, ""}, 405},
      {"invoke by GET", {"GET", kApi, host, "", "", kToken}, 405},
      {"an upload", {"POST", "/api/upload", host, "", "", kToken, 1000}, 0},
      {"an upload without the token", {"POST", "/api/upload", host, "", "", "", 10}, 403},
      {"an upload past the limit", {"POST", "/api/upload", host, "", "", kToken, 1001}, 413},
      {"an upload by GET", {"GET", "/api/upload", host, "", "", kToken}, 405},
      {"unknown api path", {"GET", "/api/x", host, "", "", kToken}, 404},
      {"a page", {"GET", "/index.html", host, "", "", ""}, 0},
      {"a page by HEAD", {"HEAD", "/", host, "", "", ""}, 0},
      {"a page posted to", {"POST", "/", host, "", "", "", 10}, 405},
      {"a page with a body past the limit", {"GET", "/", host, "", "", "", 1001}, 413},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenRequest(policy, factsOf(c.texts)).status, c.status) << c.what;
  }
  EXPECT_EQ(bodyTooLarge(policy).text, "Request body too large: the limit is 1000 bytes");
  EXPECT_EQ(bodyTooLarge(AccessPolicy{}).text, "Request body too large: the limit is 128 MiB");
}

TEST(AccessToken, IsSixtyFourHexDigitsAndFresh) {
  const std::string a = newAccessToken();
  const std::string b = newAccessToken();
  EXPECT_EQ(a.size(), 64U);
  // Uppercase digits would fail here too, as the set holds only lowercase letters.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(AccessPolicy, BracketsIpv6Hosts) {
  // An IPv6 address has colons of its own, so without brackets the port in "::1:80" could not be
  // told apart.
  const auto policy = loopbackPolicy("::1", 80, kToken);
  EXPECT_EQ(policy.allowedHosts, (std::vector<std::string>{"[::1]:80"}));
}

}  // namespace
}  // namespace vorlent::serve

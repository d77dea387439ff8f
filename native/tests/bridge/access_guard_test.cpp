#include "serve/access_guard.h"

#include <gtest/gtest.h>

namespace vorlent::serve {
namespace {

const std::string kToken(64, 'a');

// Owns its texts: RequestFacts only views them.
struct Texts {
  std::string host, origin, queryToken, headerToken, cookieHeader;
};

struct AccessCase {
  const char* what;
  Texts texts;
  Access expected;
};

class AccessGuardTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessGuardTest, Decides) {
  const AccessPolicy policy = loopbackPolicy("127.0.0.1", 4321, kToken);
  const Texts& t = GetParam().texts;
  const RequestFacts facts{t.host, t.origin, t.queryToken, t.headerToken, t.cookieHeader};
  EXPECT_EQ(checkAccess(policy, facts), GetParam().expected) << GetParam().what;
}

const std::string kCookie = "other=1; vorlent_token_4321=" + kToken;

INSTANTIATE_TEST_SUITE_P(
    Serve, AccessGuardTest,
    ::testing::Values(
        AccessCase{"token in header", {"127.0.0.1:4321", "", "", kToken, ""}, Access::Allowed},
        AccessCase{"token in query", {"127.0.0.1:4321", "", kToken, "", ""}, Access::Allowed},
        AccessCase{"token in cookie", {"localhost:4321", "", "", "", kCookie}, Access::Allowed},
        AccessCase{"own origin", {"127.0.0.1:4321", "http://127.0.0.1:4321", "", kToken, ""},
                   Access::Allowed},
        AccessCase{"no token", {"127.0.0.1:4321", "", "", "", ""}, Access::MissingToken},
        AccessCase{"empty token never matches", {"127.0.0.1:4321", "", "", "", "vorlent_token_4321="},
                   Access::MissingToken},
        AccessCase{"token of another length", {"127.0.0.1:4321", "", "", kToken + "0", ""},
                   Access::MissingToken},
        AccessCase{"cookie of another port", {"127.0.0.1:4321", "", "", "", "vorlent_token_9=" + kToken},
                   Access::MissingToken},
        AccessCase{"rebinding host name", {"evil.example:4321", "", "", kToken, ""}, Access::WrongHost},
        AccessCase{"other port", {"127.0.0.1:4322", "", "", kToken, ""}, Access::WrongHost},
        AccessCase{"no host header", {"", "", "", kToken, ""}, Access::WrongHost},
        AccessCase{"foreign origin", {"127.0.0.1:4321", "http://evil.example", "", kToken, ""},
                   Access::ForeignOrigin},
        AccessCase{"null origin", {"127.0.0.1:4321", "null", "", kToken, ""}, Access::ForeignOrigin}));

TEST(AccessToken, IsSixtyFourHexDigitsAndFresh) {
  const std::string a = newAccessToken();
  const std::string b = newAccessToken();
  EXPECT_EQ(a.size(), 64U);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(AccessPolicy, BracketsIpv6Hosts) {
  const auto policy = loopbackPolicy("::1", 80, kToken);
  EXPECT_EQ(policy.allowedHosts, (std::vector<std::string>{"[::1]:80"}));
}

}  // namespace
}  // namespace vorlent::serve

#include "secrets/classify.h"

#include <gtest/gtest.h>

#include <string>

#include "secrets/entropy.h"
#include "secrets/names.h"
#include "secrets/patterns.h"

namespace vorlent::secrets {
namespace {

// "CLASSIFICATION CONFIDENCE REASON [pattern]", the part of a finding the rules decide.
std::string verdictOf(const SecretFinding& f) {
  std::string out = std::string(toString(f.classification)) + " " + toString(f.confidence) + " " +
                    toString(f.reason);
  if (f.matchedPattern) out += " [" + *f.matchedPattern + "]";
  return out;
}

std::string repeat(char c, std::size_t n) {
  return std::string(n, c);
}
std::string alnum(std::size_t n) {
  static const std::string kAlphabet =
      "aB3dE5gH7jK9mN1pQ2sT4vW6yZ8cF0hL";  // letters and digits only
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += kAlphabet[i % kAlphabet.size()];
  return out;
}

TEST(Classify, RulesInOrder) {
  struct Case {
    const char* label;
    std::string value;
    ClassifyContext context;
    std::string verdict;
  };
  const ClassifyContext none;
  const auto header = [](const char* n) { return ClassifyContext{n, {}, {}}; };
  const auto param = [](const char* n) { return ClassifyContext{{}, n, {}}; };
  const auto variable = [](const char* n) { return ClassifyContext{{}, {}, n}; };
  const Case cases[] = {
      {"blank value", "   ", header("Authorization"), "CONFIG LOW NONE"},
      {"reference beats a sensitive header", "{{token}}", header("Authorization"),
       "CONFIG HIGH ENV_VAR_REFERENCE"},
      {"reference with blanks around", "  {{ api key }} ", none, "CONFIG HIGH ENV_VAR_REFERENCE"},
      {"two references are no single reference", "{{a}}{{b}}", header("Authorization"),
       "SECRET HIGH HEADER_SEMANTICS [Authorization]"},
      {"empty braces", "{{}}", none, "CONFIG LOW NONE"},
      {"sensitive header, case and blanks ignored", "x", header(" X-Api-KEY "),
       "SECRET HIGH HEADER_SEMANTICS [ X-Api-KEY ]"},
      {"scheme in an ordinary header", "Bearer abc", header("X-Trace"),
       "SECRET HIGH AUTH_SCHEME [Bearer]"},
      {"scheme word in any case, tab after it", "dIgEsT\tusername=a", none,
       "SECRET HIGH AUTH_SCHEME [Digest]"},
      {"long scheme word has a short name", "AWS4-HMAC-SHA256 Credential=x", none,
       "SECRET HIGH AUTH_SCHEME [AWS4]"},
      {"no-break space after the scheme word", "Bearer\u00a0abc", none,
       "SECRET HIGH AUTH_SCHEME [Bearer]"},
      {"scheme word without white space after it", "Bearerabc", none, "CONFIG LOW NONE"},
      {"scheme word alone", "Basic", none, "CONFIG LOW NONE"},
      {"known token", "ghp_" + alnum(36), header("X-Trace"),
       "SECRET HIGH KNOWN_TOKEN_PATTERN [GitHub PAT]"},
      {"version-4 UUID in a plain header", "f47ac10b-58cc-4372-a567-0e02b2c3d479",
       header("X-Request-Id"), "CONFIG LOW NONE"},
      {"UUID with version digit 0", "f47ac10b-58cc-0372-a567-0e02b2c3d479", header("X-Request-Id"),
       "SECRET HIGH KNOWN_TOKEN_PATTERN [UUID (potential Heroku)]"},
      {"UUID with a bad variant digit", "F47AC10B-58CC-4372-C567-0E02B2C3D479", none,
       "SECRET HIGH KNOWN_TOKEN_PATTERN [UUID (potential Heroku)]"},
      {"22-letter word", "abcdefghijklmnopqrstuv", none,
       "SECRET HIGH KNOWN_TOKEN_PATTERN [Base64 encoded]"},
      {"parameter name", "x", param("Client-Secret"),
       "SECRET MEDIUM KEY_NAME_HEURISTIC [Client-Secret]"},
      {"parameter name rule is for parameters only", "x", header("token"), "CONFIG LOW NONE"},
      {"variable name", "abc", variable("SIGNING_KEY"),
       "SECRET MEDIUM KEY_NAME_HEURISTIC [SIGNING_KEY]"},
      {"public key variable", "abc", variable("PUBLIC_KEY"), "CONFIG LOW NONE"},
      {"entropy", "Zx9#Qw2!Lp7$Rt4%Yu1^Kj8&", none, "UNKNOWN LOW ENTROPY"},
      {"ordinary text", "hello world", none, "CONFIG LOW NONE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(verdictOf(classify(c.value, c.context)), c.verdict);
  }
}

TEST(Classify, LocationPathKeyAndSource) {
  const auto h = classifyHeader("Cookie", "a=b");
  EXPECT_EQ(h.location, Location::Header);
  EXPECT_EQ(h.path, "Cookie");
  EXPECT_EQ(h.key, "Cookie");
  EXPECT_EQ(h.source, "literal");

  EXPECT_EQ(classifyParameter("q", "x").location, Location::QueryParam);
  EXPECT_EQ(classifyEnvironmentVariable("v", "x").location, Location::EnvVariable);
  const auto bare = classify("x");
  EXPECT_EQ(bare.location, Location::Body);
  EXPECT_EQ(bare.path, "");
  EXPECT_EQ(classifyParameter("", "x").location, Location::Body) << "an empty name is no name";

  EXPECT_EQ(classifyHeader("Authorization", "{{t}}").source, "env_reference");
}

TEST(Classify, VariableNameAlone) {
  const auto secret = classifyVariableName("GITHUB_TOKEN");
  EXPECT_EQ(verdictOf(secret), "SECRET MEDIUM KEY_NAME_HEURISTIC");
  EXPECT_EQ(secret.location, Location::EnvVariable);
  EXPECT_EQ(secret.path, "GITHUB_TOKEN");
  EXPECT_EQ(verdictOf(classifyVariableName("host")), "CONFIG MEDIUM NONE");
  EXPECT_EQ(verdictOf(classifyVariableName("  ")), "CONFIG MEDIUM NONE");
}

TEST(KnownTokens, EachFormatAndItsNearMisses) {
  const std::string hex32 = "0123456789abcdef0123456789abcdef";
  const struct {
    std::string value;
    const char* name;  // "" for no known token
  } cases[] = {
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_nature-1", "JWT"},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.", ""},
      {"sk-" + alnum(20), "OpenAI"},
      {"sk-" + alnum(19), ""},
      {"sk-proj-" + alnum(10) + "_-" + alnum(8), "OpenAI Project"},
      {"sk-ant-api03-" + alnum(20), "Anthropic"},
      {"ghp_" + alnum(36), "GitHub PAT"},
      {"ghp_" + alnum(35), ""},
      {"ghp_" + alnum(37), ""},
      {"github_pat_" + alnum(11) + "_" + alnum(10), "GitHub PAT (new)"},
      {"gho_" + alnum(36), "GitHub OAuth"},
      {"ghu_" + alnum(36), "GitHub User-to-server"},
      {"ghs_" + alnum(36), "GitHub Server-to-server"},
      {"ghr_" + alnum(36), "GitHub Refresh"},
      {"glpat-" + alnum(20), "GitLab PAT"},
      {"xoxb-123-456-abc", "Slack"},
      {"xoxz-123-456-abc", ""},
      {"AKIAIOSFODNN7EXAMPLE", "AWS Access Key ID"},
      {"ASIAIOSFODNN7EXAMPLE", "AWS Temp Access Key"},
      {"AKIAiosfodnn7example", "Base64 encoded"},
      {"sk_live_abc123", "Stripe Secret Key (live)"},
      {"sk_test_abc123", "Stripe Secret Key (test)"},
      {"pk_live_abc", "Stripe Publishable Key (live)"},
      {"pk_test_abc", "Stripe Publishable Key (test)"},
      {"rk_live_abc", "Stripe Restricted Key (live)"},
      {"rk_test_abc", "Stripe Restricted Key (test)"},
      {"sk_prod_abc", ""},
      {"SK" + hex32, "Twilio API Key"},
      {"AC" + hex32, "Twilio Account SID"},
      {"SG.abc_def.ghi-jkl", "SendGrid"},
      {hex32 + "-us12", "Mailchimp"},
      {"AIza" + alnum(35), "Firebase/Google API"},
      {"npm_" + alnum(36), "NPM"},
      {"pypi-AgEIcHlwaS5vcmc", "PyPI"},
      {"dckr_pat_abc-def", "Docker Hub"},
      {hex32, "Hex token (32 chars)"},
      {repeat('A', 40), "Hex token (40 chars)"},
      {repeat('f', 64), "Hex token (64 chars)"},
      {alnum(30) + "==", "Base64 encoded"},
      {alnum(30) + "===", ""},
      {alnum(19), ""},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d479", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(matchKnownToken(c.value).value_or(""), c.name);
  }
}

TEST(Names, ParameterNames) {
  const struct {
    const char* name;
    bool secret;
  } cases[] = {
      {"api_key", true},   {"API-KEY", true},    {"apikey", true},       {"api__key", false},
      {"apikeys", false},  {"token", true},      {"access-token", true}, {"auth_token", true},
      {"my_token", false}, {" Secret ", true},   {"sig", true},          {"signature", true},
      {"bearer", true},    {"session_id", true}, {"sessionid", true},    {"private-key", true},
      {"key", true},       {"keys", false},      {"auth", true},         {"credential", true},
      {"page", false},     {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isSecretParameterName(c.name), c.secret);
  }
}

TEST(Names, VariableNames) {
  const struct {
    const char* name;
    bool secret;
  } cases[] = {
      {"GITHUB_TOKEN", true},
      {"SIGNING_KEY", true},
      {"PUBLIC_KEY", false},
      {"db_passwd", true},
      {"my-credentials", true},
      {"private_host", true},
      {"bearerValue", true},
      {"OAUTH_CLIENT", true},
      {"client_secret", true},
      {"BASE_URL_KEY", false},
      {"baseurl_token", false},
      {"api-url-auth", false},
      {"page_token", false},
      {"TIMEOUT_KEY", false},
      {"keyboard", false},
      {"host", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isSecretVariableName(c.name), c.secret);
  }
}

TEST(Names, SensitiveHeaders) {
  EXPECT_TRUE(isSensitiveHeaderName("  PROXY-Authorization "));
  EXPECT_TRUE(isSensitiveHeaderName("set-cookie"));
  EXPECT_FALSE(isSensitiveHeaderName("x-api-keys"));
  EXPECT_FALSE(isSensitiveHeaderName("content-type"));
}

TEST(Entropy, RuleBoundaries) {
  EXPECT_DOUBLE_EQ(shannonEntropy(""), 0.0);
  EXPECT_DOUBLE_EQ(shannonEntropy("aaaa"), 0.0);
  EXPECT_DOUBLE_EQ(shannonEntropy("abcd"), 2.0);
  EXPECT_NEAR(shannonEntropy("ééab"), 1.5, 1e-12) << "counted per character, not per byte";

  const struct {
    const char* label;
    std::string value;
    bool random;
  } cases[] = {
      {"24 distinct characters", "Zx9#Qw2!Lp7$Rt4%Yu1^Kj8&", true},
      {"20 distinct characters are not enough bits", "Zx9#Qw2!Lp7$Rt4%Yu1^", false},
      {"web address", "https://Zx9#Qw2!Lp7$Rt4%Yu1^Kj8&", false},
      {"web address in capitals", "HTTP://Zx9#Qw2!Lp7$Rt4%Yu1^Kj8&", false},
      {"punctuation only", ".,;:!?- .,;:!?- .,;:!?-", false},
      {"UUID", "f47ac10b-58cc-4372-a567-0e02b2c3d479", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(looksRandom(c.value), c.random);
  }
}

TEST(Scan, KeepRule) {
  SecretFinding secret;
  secret.classification = Classification::Secret;
  SecretFinding unknown;
  unknown.classification = Classification::Unknown;
  unknown.reason = Reason::Entropy;
  SecretFinding lowConfig;  // CONFIG LOW NONE
  SecretFinding reference;
  reference.confidence = Confidence::High;
  reference.reason = Reason::EnvVarReference;

  const ScanOptions plain;
  const ScanOptions low{true, false};
  const ScanOptions lowNoEntropy{true, true};
  EXPECT_TRUE(keepFinding(secret, plain));
  EXPECT_FALSE(keepFinding(unknown, plain));
  EXPECT_TRUE(keepFinding(unknown, low));
  EXPECT_TRUE(keepFinding(unknown, lowNoEntropy)) << "the UNKNOWN rule comes first";
  EXPECT_FALSE(keepFinding(lowConfig, plain));
  EXPECT_TRUE(keepFinding(lowConfig, low));
  EXPECT_FALSE(keepFinding(reference, low));
}

std::vector<std::string> describe(const std::vector<SecretFinding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) {
    out.push_back(std::string(toString(f.location)) + " " + f.path + " (" + f.key + ") " +
                  verdictOf(f));
  }
  return out;
}

TEST(Scan, RequestInAllItsPlaces) {
  GuardRequest request;
  request.url = "/users?api_key=abc&page=2&token={{t}}#frag?secret=x";
  request.headers = {{"Authorization", "Bearer abc", true},
                     {"X-Api-Key", "k", false},
                     {"X-Empty", "", true},
                     {"Accept", "text/plain", true}};
  request.params = {{"sig", "abc", true}, {"q", "x", true}};
  model::AuthConfig auth;
  auth.type = "basic";
  auth.basicAuth = model::BasicAuth{"admin", "p", {}};
  auth.apiKeyEnabled = true;
  auth.apiKey = model::ApiKeyAuth{"", "abc", "header", {}};
  request.auth = auth;
  request.body = R"({"user": {"password": "p", "name": "ann"}, "list": [1, "Bearer x"]})";

  EXPECT_EQ(describe(scanRequest(request)),
            (std::vector<std::string>{
                "HEADER Authorization (Authorization) SECRET HIGH HEADER_SEMANTICS [Authorization]",
                "QUERY_PARAM sig (sig) SECRET MEDIUM KEY_NAME_HEURISTIC [sig]",
                "URL_PATH api_key (api_key) SECRET MEDIUM KEY_NAME_HEURISTIC [api_key]",
                "AUTH_CONFIG basicAuth.password (password) SECRET HIGH KEY_NAME_HEURISTIC",
                "AUTH_CONFIG apiKey.value (apiKey) SECRET HIGH HEADER_SEMANTICS [X-API-Key]",
                "BODY user.password (password) SECRET MEDIUM KEY_NAME_HEURISTIC [password]",
                "BODY list[1] () SECRET HIGH AUTH_SCHEME [Bearer]",
            }));
}

TEST(Scan, AuthTypes) {
  const auto scanAuth = [](model::AuthConfig auth) {
    GuardRequest request;
    request.auth = std::move(auth);
    return describe(scanRequest(request));
  };
  model::AuthConfig bearer;
  bearer.type = "bearer";
  bearer.bearerToken = "abc";
  EXPECT_EQ(scanAuth(bearer), (std::vector<std::string>{"AUTH_CONFIG bearerToken (Authorization) "
                                                        "SECRET HIGH HEADER_SEMANTICS "
                                                        "[Authorization]"}));
  bearer.bearerToken = "{{token}}";
  EXPECT_TRUE(scanAuth(bearer).empty());

  model::AuthConfig encoded;
  encoded.type = "basic";
  encoded.basicAuthMode = "encoded";
  encoded.basicAuthToken = "dXNlcjpwYXNz";
  encoded.basicAuth = model::BasicAuth{"u", "p", {}};
  EXPECT_EQ(scanAuth(encoded).size(), 1U) << "encoded mode ignores the stored credentials";

  model::AuthConfig credentials;
  credentials.type = "basic";
  credentials.basicAuth = model::BasicAuth{"ghp_" + alnum(36), "{{pw}}", {}};
  EXPECT_EQ(scanAuth(credentials),
            (std::vector<std::string>{
                "AUTH_CONFIG basicAuth.username (username) SECRET HIGH KNOWN_TOKEN_PATTERN "
                "[GitHub PAT]"}))
      << "a token typed as user name is found; a referenced password is not";

  model::AuthConfig oauth;
  oauth.type = "oauth2";
  oauth.oauth2 = model::OAuth2Auth{"tok", "Bearer", {}};
  EXPECT_EQ(scanAuth(oauth).size(), 1U);
  oauth.type = "none";
  EXPECT_TRUE(scanAuth(oauth).empty()) << "members of another type are not scanned";

  model::AuthConfig apiKey;
  apiKey.apiKey = model::ApiKeyAuth{"X-Custom", "plain", "header", {}};
  apiKey.apiKeyEnabled = true;
  EXPECT_TRUE(scanAuth(apiKey).empty()) << "a plain value under an ordinary header name";
}

TEST(Scan, BodyForms) {
  const auto scanBody = [](std::string body) {
    GuardRequest request;
    request.body = std::move(body);
    return describe(scanRequest(request));
  };
  EXPECT_EQ(scanBody("Bearer xyz"),
            (std::vector<std::string>{"BODY body () SECRET HIGH AUTH_SCHEME [Bearer]"}));
  EXPECT_TRUE(scanBody("password=p").empty()) << "text is classified without a name";
  EXPECT_TRUE(scanBody("").empty());
  EXPECT_EQ(scanBody(R"("sk_live_abc")"),
            (std::vector<std::string>{
                "BODY  () SECRET HIGH KNOWN_TOKEN_PATTERN [Stripe Secret Key (live)]"}));
  EXPECT_EQ(scanBody(R"([{"a": [{"token": "x"}]}])"),
            (std::vector<std::string>{
                "BODY [0].a[0].token (token) SECRET MEDIUM KEY_NAME_HEURISTIC [token]"}));

  // Nesting far beyond any call stack.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "[";
  deep += R"("sk_live_abc")";
  for (int i = 0; i < 200000; ++i) deep += "]";
  GuardRequest request;
  request.body = deep;
  const auto findings = scanRequest(request);
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_TRUE(findings[0].path.starts_with("\u2026[0]")) << "the path's far end is cut";
  EXPECT_TRUE(findings[0].path.ends_with("[0][0]"));
  EXPECT_LT(findings[0].path.size(), 5000U);
}

TEST(Scan, QueryPairsDecodeLikeAForm) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(queryPairs("http://h/p?a=1&b&&c=x%3Dy+z&d=%zz&e=%4"),
            (Pairs{{"a", "1"}, {"b", ""}, {"c", "x=y z"}, {"d", "%zz"}, {"e", "%4"}}));
  EXPECT_EQ(queryPairs("http://h/p#x?a=1"), Pairs{});
  EXPECT_EQ(queryPairs(""), Pairs{});
}

}  // namespace
}  // namespace vorlent::secrets

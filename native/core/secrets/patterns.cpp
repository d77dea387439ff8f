#include "secrets/patterns.h"

#include <re2/re2.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/utf8.h"
#include "secrets/text.h"

namespace vorlent::secrets {
namespace {

// Byte-wise matching: every class used here is ASCII, and any byte sequence must be accepted.
RE2::Options byteOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  options.set_dot_nl(true);
  return options;
}

struct NamedPattern {
  std::string name;
  std::unique_ptr<RE2> re;
};

std::vector<NamedPattern> compile(
    std::initializer_list<std::pair<const char*, const char*>> table) {
  std::vector<NamedPattern> out;
  out.reserve(table.size());
  for (const auto& [name, pattern] : table) {
    out.push_back(NamedPattern{name, std::make_unique<RE2>(pattern, byteOptions())});
  }
  return out;
}

// Tried in this order; the first whole match names the token.
const std::vector<NamedPattern>& knownTokens() {
  static const std::vector<NamedPattern> patterns = compile({
      {"JWT", R"(ey[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)"},
      {"OpenAI", R"(sk-[A-Za-z0-9]{20,})"},
      {"OpenAI Project", R"(sk-proj-[A-Za-z0-9_-]{20,})"},
      {"Anthropic", R"(sk-ant-[A-Za-z0-9_-]{20,})"},
      {"GitHub PAT", R"(ghp_[A-Za-z0-9]{36})"},
      {"GitHub PAT (new)", R"(github_pat_[A-Za-z0-9_]{22,})"},
      {"GitHub OAuth", R"(gho_[A-Za-z0-9]{36})"},
      {"GitHub User-to-server", R"(ghu_[A-Za-z0-9]{36})"},
      {"GitHub Server-to-server", R"(ghs_[A-Za-z0-9]{36})"},
      {"GitHub Refresh", R"(ghr_[A-Za-z0-9]{36})"},
      {"GitLab PAT", R"(glpat-[A-Za-z0-9_-]{20,})"},
      {"Slack", R"(xox[abprs]-[A-Za-z0-9-]+)"},
      {"AWS Access Key ID", R"(AKIA[A-Z0-9]{16})"},
      {"AWS Temp Access Key", R"(ASIA[A-Z0-9]{16})"},
      {"Stripe Secret Key (live)", R"(sk_live_[A-Za-z0-9_-]+)"},
      {"Stripe Secret Key (test)", R"(sk_test_[A-Za-z0-9_-]+)"},
      {"Stripe Publishable Key (live)", R"(pk_live_[A-Za-z0-9_-]+)"},
      {"Stripe Publishable Key (test)", R"(pk_test_[A-Za-z0-9_-]+)"},
      {"Stripe Restricted Key (live)", R"(rk_live_[A-Za-z0-9_-]+)"},
      {"Stripe Restricted Key (test)", R"(rk_test_[A-Za-z0-9_-]+)"},
      {"Twilio API Key", R"(SK[0-9a-f]{32})"},
      {"Twilio Account SID", R"(AC[0-9a-f]{32})"},
      {"SendGrid", R"(SG\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)"},
      {"Mailchimp", R"([0-9a-f]{32}-us[0-9]{1,2})"},
      {"Firebase/Google API", R"(AIza[A-Za-z0-9_-]{35})"},
      {"UUID (potential Heroku)",
       R"([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})"},
      {"NPM", R"(npm_[A-Za-z0-9]{36})"},
      {"PyPI", R"(pypi-[A-Za-z0-9_-]+)"},
      {"Docker Hub", R"(dckr_pat_[A-Za-z0-9_-]+)"},
      {"Hex token (32 chars)", R"([0-9A-Fa-f]{32})"},
      {"Hex token (40 chars)", R"([0-9A-Fa-f]{40})"},
      {"Hex token (64 chars)", R"([0-9A-Fa-f]{64})"},
      {"Base64 encoded", R"([A-Za-z0-9+/]{20,}={0,2})"},
  });
  return patterns;
}

// Matched at the start of the value only.
const std::vector<NamedPattern>& credentialPrefixes() {
  static const std::vector<NamedPattern> patterns = compile({
      {"scheme", R"((?i:bearer|basic)\s+.)"},
      {"ai key", R"(sk-[A-Za-z0-9]{20})"},
      {"code host token", R"(ghp_[A-Za-z0-9]{36})"},
      {"code host fine-grained token", R"(github_pat_[A-Za-z0-9_]{22})"},
      {"chat token", R"(xox[abprs]-)"},
      {"cloud key id", R"(AKIA[A-Z0-9]{16})"},
      {"payment live key", R"((?:pk|sk)_live_[A-Za-z0-9])"},
      {"hex", R"([0-9A-Fa-f]{32})"},
      {"jwt", R"(ey[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)"},
  });
  return patterns;
}

// Any Unicode white space, as the page's own pattern matching counts it.
bool isWhiteSpaceAt(std::string_view text, std::size_t pos) {
  const auto step = platform::decodeUtf8(text, pos);
  return step.valid && platform::isUnicodeWhiteSpace(step.codePoint);
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return platform::toLowerAscii(text.substr(0, prefix.size())) == platform::toLowerAscii(prefix);
}

}  // namespace

std::optional<std::string> matchAuthScheme(std::string_view value) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kSchemes{{
      {"Bearer", "Bearer"},
      {"Basic", "Basic"},
      {"Digest", "Digest"},
      {"AWS4-HMAC-SHA256", "AWS4"},
      {"NTLM", "NTLM"},
      {"Negotiate", "Negotiate"},
      {"OAuth", "OAuth"},
      {"HOBA", "HOBA"},
      {"Mutual", "Mutual"},
  }};
  for (const auto& [word, name] : kSchemes) {
    if (value.size() > word.size() && startsWithNoCase(value, word) &&
        isWhiteSpaceAt(value, word.size())) {
      return std::string(name);
    }
  }
  return std::nullopt;
}

bool isWellFormedUuid(std::string_view value) {
  if (value.size() != 36) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? value[i] != '-' : !isHex(value[i])) return false;
  }
  const char version = value[14];
  const char variant = static_cast<char>(platform::toLowerAscii(value.substr(19, 1))[0]);
  return version >= '1' && version <= '5' &&
         (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

std::optional<std::string> matchKnownToken(std::string_view value) {
  if (isWellFormedUuid(value)) return std::nullopt;
  const re2::StringPiece input(value.data(), value.size());
  for (const auto& pattern : knownTokens()) {
    if (RE2::FullMatch(input, *pattern.re)) return pattern.name;
  }
  return std::nullopt;
}

bool looksLikeCredential(std::string_view value) {
  if (value.empty() || isVariableReference(value)) return false;
  const re2::StringPiece input(value.data(), value.size());
  for (const auto& pattern : credentialPrefixes()) {
    re2::StringPiece rest = input;
    if (RE2::Consume(&rest, *pattern.re)) return true;
  }
  return false;
}

}  // namespace vorlent::secrets

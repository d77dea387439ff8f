#include "secrets/names.h"

#include <array>
#include <string>

#include "platform/text.h"
#include "secrets/text.h"

namespace vorlent::secrets {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  for (const auto item : list) {
    if (item == value) return true;
  }
  return false;
}

// "api" + optional "_" or "-" + "key" and the like, as one whole name.
bool isJoinedPair(std::string_view name, std::string_view first, std::string_view second) {
  if (!name.starts_with(first)) return false;
  std::string_view rest = name.substr(first.size());
  if (rest.starts_with('_') || rest.starts_with('-')) rest.remove_prefix(1);
  return rest == second;
}

// Same pair at the start of a longer name.
bool startsWithPair(std::string_view name, std::string_view first, std::string_view second) {
  if (!name.starts_with(first)) return false;
  std::string_view rest = name.substr(first.size());
  if (rest.starts_with('_') || rest.starts_with('-')) rest.remove_prefix(1);
  return rest.starts_with(second);
}

}  // namespace

bool isSensitiveHeaderName(std::string_view name) {
  static constexpr std::array<std::string_view, 19> kNames{
      "authorization",  "x-api-key",      "x-auth-token", "x-access-token",      "api-key",
      "apikey",         "x-token",        "x-secret",     "x-password",          "cookie",
      "set-cookie",     "x-csrf-token",   "x-xsrf-token", "proxy-authorization", "www-authenticate",
      "x-github-token", "x-gitlab-token", "x-stripe-key", "x-aws-access-key"};
  return contains(kNames, platform::toLowerAscii(platform::trim(name)));
}

bool isSecretParameterName(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kWords{
      "token", "secret", "password", "key", "auth", "credential", "sig", "signature", "bearer"};
  const std::string n = platform::toLowerAscii(platform::trim(name));
  return contains(kWords, n) || isJoinedPair(n, "api", "key") ||
         isJoinedPair(n, "access", "token") || isJoinedPair(n, "auth", "token") ||
         isJoinedPair(n, "client", "secret") || isJoinedPair(n, "session", "id") ||
         isJoinedPair(n, "private", "key");
}

bool isSecretVariableName(std::string_view name) {
  const std::string n = platform::toLowerAscii(platform::trim(name));
  static constexpr std::array<std::string_view, 8> kPlainPrefixes{
      "public", "endpoint", "version", "timeout", "retry", "count", "limit", "page"};
  for (const auto prefix : kPlainPrefixes) {
    if (n.starts_with(prefix)) return false;
  }
  if (startsWithPair(n, "base", "url") || startsWithPair(n, "api", "url")) return false;

  static constexpr std::array<std::string_view, 6> kSuffixes{"token",  "secret", "password",
                                                             "passwd", "key",    "auth"};
  for (const auto suffix : kSuffixes) {
    if (n.ends_with(suffix)) return true;
  }
  return n.find("credential") != std::string::npos || n.find("private") != std::string::npos ||
         n.starts_with("bearer") || n.starts_with("oauth");
}

}  // namespace vorlent::secrets

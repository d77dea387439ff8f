#include "serve/access_guard.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace vorlent::serve {
namespace {

// Compares without an early exit so the time taken says nothing about the token.
bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return s == value; });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string_view cookieValue(std::string_view cookieHeader, std::string_view name) {
  while (!cookieHeader.empty()) {
    const auto end = cookieHeader.find(';');
    std::string_view pair = trim(cookieHeader.substr(0, end));
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == name) {
      return trim(pair.substr(eq + 1));
    }
    if (end == std::string_view::npos) break;
    cookieHeader.remove_prefix(end + 1);
  }
  return {};
}

Access checkAccess(const AccessPolicy& policy, const RequestFacts& request) {
  if (!contains(policy.allowedHosts, request.host)) return Access::WrongHost;
  if (!request.origin.empty() && !contains(policy.allowedOrigins, request.origin)) {
    return Access::ForeignOrigin;
  }
  const bool tokenOk = sameSecret(request.headerToken, policy.token) ||
                       sameSecret(request.queryToken, policy.token) ||
                       sameSecret(cookieValue(request.cookieHeader, policy.cookieName), policy.token);
  return tokenOk ? Access::Allowed : Access::MissingToken;
}

std::string newAccessToken() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got <= 0) throw std::runtime_error("the OS random source did not answer");
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4U]);
    out.push_back(kHex[b & 0x0FU]);
  }
  return out;
}

AccessPolicy loopbackPolicy(std::string_view address, unsigned port, std::string token) {
  AccessPolicy policy;
  policy.token = std::move(token);
  const std::string suffix = ":" + std::to_string(port);
  const bool ipv6 = address.find(':') != std::string_view::npos;
  std::vector<std::string> names{ipv6 ? "[" + std::string(address) + "]" : std::string(address)};
  if (address == "127.0.0.1") names.emplace_back("localhost");
  for (const auto& name : names) {
    policy.allowedHosts.push_back(name + suffix);
    policy.allowedOrigins.push_back("http://" + name + suffix);
  }
  policy.cookieName = "vorlent_token_" + std::to_string(port);
  return policy;
}

}  // namespace vorlent::serve

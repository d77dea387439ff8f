/*
 * Decides from the request line and headers whether a request may go on, and builds the policy
 * those decisions use. screenRequest is the full check: it first asks checkAccess about host,
 * origin and token, then matches path and method, then the declared length. loopbackPolicy fills
 * in the names and origins a listener answers to, around a token such as newAccessToken makes. The
 * functions share no state; they work on the policy and facts passed in.
 */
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
  // Empty input never matches, so a policy without a token admits nobody to the API. Equal lengths
  // also keep b[i] in range below.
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

}  // namespace

bool isApiPath(std::string_view path) {
  return path == "/api" || path.starts_with("/api/");
}

Access checkAccess(const AccessPolicy& policy, const RequestFacts& request) {
  if (!contains(policy.allowedHosts, request.host)) return Access::WrongHost;
  // A missing Origin passes, as browsers leave it out of many plain GET requests; one that is
  // present must match exactly.
  if (!request.origin.empty() && !contains(policy.allowedOrigins, request.origin)) {
    return Access::ForeignOrigin;
  }
  if (!isApiPath(request.path)) return Access::Allowed;
  const bool tokenOk =
      sameSecret(request.headerToken, policy.token) || sameSecret(request.queryToken, policy.token);
  return tokenOk ? Access::Allowed : Access::MissingToken;
}

Verdict bodyTooLarge(const AccessPolicy& policy) {
  constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;
  const std::int64_t limit = policy.maxBodyBytes;
  // A limit of 134217728 reads "128 MiB"; 1500 is no whole number of MiB and reads "1500 bytes".
  const std::string amount =
      limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB" : std::to_string(limit) + " bytes";
  return {413, "Request body too large: the limit is " + amount};
}

Verdict screenRequest(const AccessPolicy& policy, const RequestFacts& request) {
  // Access comes first, so a caller without the token gets the same 403 for known and unknown API
  // paths.
  if (checkAccess(policy, request) != Access::Allowed) return {403, "Forbidden"};
  const std::string_view method = request.method;
  if (request.path == "/api/invoke" || request.path == "/api/upload") {
    if (method != "POST") return {405, "Use POST"};
  } else if (request.path == "/api/events") {
    if (method != "GET") return {405, "Use GET"};
  } else if (isApiPath(request.path)) {
    return {404, "Not found"};
  } else if (method != "GET" && method != "HEAD") {
    return {405, "Method not allowed"};
  }
  // A length equal to the limit still passes. A chunked request arrives here with 0 and must be
  // counted by the caller.
  if (request.contentLength > policy.maxBodyBytes) return bodyTooLarge(policy);
  return {};
}

std::string newAccessToken() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked for, so the loop continues from where it
    // stopped.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got <= 0) throw std::runtime_error("the OS random source did not answer");
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (unsigned char b : bytes) {
    // High digit first: the byte 0x3A becomes "3a".
    out.push_back(kHex[b >> 4U]);
    out.push_back(kHex[b & 0x0FU]);
  }
  return out;
}

AccessPolicy loopbackPolicy(std::string_view address, unsigned port, std::string token) {
  AccessPolicy policy;
  policy.token = std::move(token);
  const std::string suffix = ":" + std::to_string(port);
  // A colon marks an IPv6 address, which needs brackets before a port: "::1" with port 4321
  // becomes "[::1]:4321". The address itself stays first in the list, ahead of "localhost".
  const bool ipv6 = address.find(':') != std::string_view::npos;
  std::vector<std::string> names{ipv6 ? "[" + std::string(address) + "]" : std::string(address)};
  if (address == "127.0.0.1") names.emplace_back("localhost");
  for (const auto& name : names) {
    policy.allowedHosts.push_back(name + suffix);
    policy.allowedOrigins.push_back("http://" + name + suffix);
  }
  return policy;
}

}  // namespace vorlent::serve

/*
 * Completes URLs that lack a scheme and decides by text checks which ones may be requested.
 * `validateUrl` normalises, parses and answers with a message for the user; `isPrivateUrl` parses
 * and answers only yes or no. Both skip the host rules under the Desktop profile. Those rules look
 * at the host as libcurl returns it, in lower case, and do no name lookup.
 */
#include "transport/url_guard.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

#include "platform/text.h"
#include "transport/url.h"

namespace vorlent::transport {

namespace {

// Matched as prefixes of lower-cased text; the colon keeps a host such as data.example from
// matching.
constexpr std::array<std::string_view, 5> kBlockedSchemes = {
    "javascript:", "data:", "vbscript:", "file:", "about:"};

// The link-local address and host names under which cloud machines reach their metadata
// service, which hands out credentials.
constexpr std::array<std::string_view, 4> kMetadataHosts = {
    "169.254.169.254", "metadata.google.internal", "instance-data.ec2.internal", "metadata"};

// Looked for anywhere in a host name, so that names like localhost.example are caught too. The
// IPv6 loopback address is matched whole instead: as a substring, "::1" would also hit public
// addresses such as 2606:4700::1111.
constexpr std::array<std::string_view, 4> kLoopbackMarks = {"localhost", "127.0.0.1", "0.0.0.0",
                                                            "127.0.0.0"};

// Compared with the start of the address without brackets. A closing colon pins a whole group, as
// in "fe80:"; "ff" has none and so takes each address that begins with it, ff02::1 and ff05::2
// alike.
constexpr std::array<std::string_view, 9> kReservedIpv6Prefixes = {
    "fe80:", "fc00:", "fd00:", "fec0:", "::1", "::ffff:", "ff", "100::", "2001:db8:"};

std::optional<std::string_view> blockedSchemeOf(std::string_view lowered) {
  for (const std::string_view scheme : kBlockedSchemes) {
    if (lowered.substr(0, scheme.size()) == scheme) return scheme;
  }
  return std::nullopt;
}

// Wants "://" after the scheme name, not just a colon, so a host with a port is not mistaken for a
// scheme: in "localhost:8080" the scan stops at the colon and finds ":80".
bool startsWithScheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  std::size_t i = 1;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
      break;
    }
    ++i;
  }
  return text.substr(i, 3) == "://";
}

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// `substr` stops at the end of the text, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// 172. followed by 16..31 and a dot.
bool isPrivate172(std::string_view host) {
  if (!startsWith(host, "172.")) return false;
  const std::string_view rest = host.substr(4);
  if (rest.size() < 3 || rest[2] != '.') return false;
  if (!platform::isAsciiDigit(rest[0]) || !platform::isAsciiDigit(rest[1])) return false;
  const int second = (rest[0] - '0') * 10 + (rest[1] - '0');
  return second >= 16 && second <= 31;
}

bool isMetadataHost(std::string_view host) {
  for (const std::string_view name : kMetadataHosts) {
    if (host == name) return true;
  }
  return false;
}

std::string withoutBrackets(std::string_view host);

bool isIpv6Loopback(std::string_view host) {
  const std::string bare = withoutBrackets(host);
  return bare == "::1" || bare == "0:0:0:0:0:0:0:1";
}

// `withNetwork`: also 127.0.0.0, which the URL guard lists and the private test leaves to its
// range checks.
bool hasLoopbackMark(std::string_view host, bool withNetwork) {
  for (const std::string_view mark : kLoopbackMarks) {
    if (mark == "127.0.0.0" && !withNetwork) continue;
    if (contains(host, mark)) return true;
  }
  return isIpv6Loopback(host);
}

// Four dot-separated groups of one to three digits.
std::optional<std::array<int, 4>> dottedQuad(std::string_view host) {
  std::array<int, 4> groups{};
  std::size_t index = 0;
  std::size_t pos = 0;
  while (index < 4) {
    std::size_t digits = 0;
    int value = 0;
    // Reads at most four digits, so `value` stays at 9999 or below and cannot overflow however
    // long the host is; a group of four is then refused.
    while (pos < host.size() && platform::isAsciiDigit(host[pos]) && digits < 4) {
      value = value * 10 + (host[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0 || digits > 3) return std::nullopt;
    groups[index++] = value;
    if (index < 4) {
      if (pos >= host.size() || host[pos] != '.') return std::nullopt;
      ++pos;
    }
  }
  // Anything left after the fourth group means a name, not an address: 1.2.3.4.5 gives nullopt.
  if (pos != host.size()) return std::nullopt;
  return groups;
}

bool isPrivateQuad(const std::array<int, 4>& g) {
  const int a = g[0];
  return a == 10 || a == 127 || a == 0 || a == 224 || a == 255 ||
         (a == 172 && g[1] >= 16 && g[1] <= 31) || (a == 192 && g[1] == 168) ||
         (a == 169 && g[1] == 254);
}

bool hasGroupAbove255(const std::array<int, 4>& g) {
  for (const int group : g) {
    if (group > 255) return true;
  }
  return false;
}

std::string withoutBrackets(std::string_view host) {
  std::string out;
  for (const char c : host) {
    if (c != '[' && c != ']') out.push_back(c);
  }
  return out;
}

enum class Ipv6Class { NotIpv6, Unspecified, Reserved, Public };

// A colon is enough to mean IPv6, since `UrlParts` keeps the port apart from the host. Prefixes
// are compared as text: [2001:db8::1] is Reserved, [2606:4700::1111] is Public.
Ipv6Class classifyIpv6(std::string_view host) {
  if (!contains(host, ":")) return Ipv6Class::NotIpv6;
  const std::string bare = withoutBrackets(host);
  if (bare.empty() || bare == "::") return Ipv6Class::Unspecified;
  for (const std::string_view prefix : kReservedIpv6Prefixes) {
    if (startsWith(bare, prefix)) return Ipv6Class::Reserved;
  }
  return Ipv6Class::Public;
}

// The host of a bare decimal IPv4 address (one number for all four bytes).
bool isPrivateDecimalHost(std::string_view host) {
  // Ten digits are enough for 4294967295, the largest 32-bit address, and keep the sum far from
  // overflowing 64 bits. Larger ten-digit numbers are turned away after the loop.
  if (host.empty() || host.size() > 10) return false;
  std::uint64_t value = 0;
  for (const char c : host) {
    if (!platform::isAsciiDigit(c)) return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFULL) return false;
  const auto a = static_cast<int>((value >> 24U) & 0xFFU);
  const auto b = static_cast<int>((value >> 16U) & 0xFFU);
  return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || a == 127 ||
         a == 0 || (a == 169 && b == 254) || a >= 224;
}

// Octal or hexadecimal spellings of an address, which resolvers may read differently from us.
bool isUnusualNumericHost(std::string_view host) {
  if (startsWith(host, "0x")) return true;
  if (host.size() < 2 || host[0] != '0') return false;
  std::size_t i = 1;
  while (i < host.size() && platform::isAsciiDigit(host[i])) ++i;
  // In 0177.0.0.1 the scan stops at the dot after 0177, so the answer is true.
  return i < host.size() && host[i] == '.';
}

}  // namespace

std::vector<std::string> allowedProtocols(Profile /*profile*/) {
  // Only what the transport can send: a WebSocket or other URL that passed here would fail at
  // the exchange instead of being refused where the user typed it.
  return {"https:", "http:"};
}

std::string normalizeUrl(std::string_view input) {
  if (input.empty()) return {};
  const std::string_view trimmed = platform::trim(input);
  if (trimmed.empty()) return std::string(input);
  // A "{{" placeholder may stand for the scheme itself, so nothing is put in front.
  if (startsWithScheme(trimmed) || contains(trimmed, "{{")) return std::string(trimmed);
  const std::string lowered = platform::toLowerAscii(trimmed);
  if (blockedSchemeOf(lowered)) return std::string(trimmed);

  const std::string_view hostPart =
      std::string_view(lowered).substr(0, lowered.find_first_of("/?#"));
  // Cut at the first colon to drop a port: "localhost:3000/api" leaves "localhost". For "::1" that
  // leaves nothing, which is why IPv6 is tested on `hostPart`.
  const std::string_view host = hostPart.substr(0, hostPart.find(':'));
  const bool local = host == "localhost" || host == "0.0.0.0" || startsWith(hostPart, "::1") ||
                     startsWith(host, "127.") || startsWith(host, "10.") ||
                     startsWith(host, "192.168.") || isPrivate172(host);
  // Built from `trimmed`, not `lowered`, because paths and queries can be case-sensitive.
  return (local ? "http://" : "https://") + std::string(trimmed);
}

GuardResult validateUrl(std::string_view input, Profile profile) {
  const auto invalid = [](std::string message) {
    return GuardResult{false, std::string(), std::move(message)};
  };
  if (input.empty()) return invalid("URL is required");
  if (const auto scheme = blockedSchemeOf(platform::toLowerAscii(input))) {
    return invalid("Blocked: " + std::string(*scheme) +
                   " protocol is not allowed for security reasons");
  }
  std::string normalized = normalizeUrl(input);
  // Still a template, so it is accepted before any parsing or host check; this result says nothing
  // about where the filled-in URL leads.
  if (contains(normalized, "{{") && contains(normalized, "}}")) {
    return GuardResult{true, std::move(normalized), std::string()};
  }

  const auto parsed = parseUrl(normalized);
  if (!parsed) return invalid("Invalid URL format");
  const std::vector<std::string> allowed = allowedProtocols(profile);
  bool allowedScheme = false;
  std::string list;
  for (const std::string& protocol : allowed) {
    // `scheme` comes without its colon, the list entries with theirs.
    if (protocol == parsed->scheme + ":") allowedScheme = true;
    if (!list.empty()) list += ", ";
    list += protocol;
  }
  if (!allowedScheme) return invalid("Invalid protocol. Allowed: " + list);
  if (profile == Profile::Desktop) return GuardResult{true, std::move(normalized), std::string()};

  const std::string& host = parsed->host;
  if (isMetadataHost(host)) return invalid("BLOCKED: Cloud metadata endpoints are forbidden");
  if (hasLoopbackMark(host, true)) {
    return invalid("BLOCKED: Loopback addresses are forbidden");
  }
  if (const auto quad = dottedQuad(host)) {
    if (hasGroupAbove255(*quad)) return invalid("Invalid IP address");
    if (isPrivateQuad(*quad)) {
      return invalid("BLOCKED: Private IP ranges are forbidden for security");
    }
  }
  switch (classifyIpv6(host)) {
    case Ipv6Class::Unspecified:
      return invalid("BLOCKED: Unspecified IPv6 address is forbidden");
    case Ipv6Class::Reserved:
      return invalid("BLOCKED: Private/reserved IPv6 addresses are forbidden");
    case Ipv6Class::NotIpv6:
    case Ipv6Class::Public:
      break;
  }
  return GuardResult{true, std::move(normalized), std::string()};
}

// Leans towards private: outside the Desktop profile a URL that does not parse counts as private,
// and that includes one without a scheme, as `normalizeUrl` is not applied here.
bool isPrivateUrl(std::string_view url, Profile profile) {
  if (profile == Profile::Desktop) return false;
  const auto parsed = parseUrl(url);
  if (!parsed) return true;
  const std::string& host = parsed->host;
  if (isMetadataHost(host)) return true;
  std::string_view undotted = host;
  if (!undotted.empty() && undotted.back() == '.') undotted.remove_suffix(1);
  if (hasLoopbackMark(undotted, false)) return true;
  // This check and the next cover spellings `dottedQuad` does not read: 2130706433 has no dots,
  // and 0177.0.0.1 has a group of four digits.
  if (isPrivateDecimalHost(host)) return true;
  if (isUnusualNumericHost(host)) return true;
  if (const auto quad = dottedQuad(host)) {
    // A group above 255 simply counts as private here, where `validateUrl` has a message of its
    // own for it.
    if (hasGroupAbove255(*quad) || isPrivateQuad(*quad)) return true;
  }
  const Ipv6Class ipv6 = classifyIpv6(host);
  return ipv6 == Ipv6Class::Unspecified || ipv6 == Ipv6Class::Reserved;
}

}  // namespace vorlent::transport

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlent::serve {

// Who may talk to a served instance: holders of the token, addressing us by a name we listen
// on (so a rebinding DNS name is refused), from our own origin or from no page at all.
struct AccessPolicy {
  std::string token;
  std::vector<std::string> allowedHosts;    // "127.0.0.1:4321", "localhost:4321"
  std::vector<std::string> allowedOrigins;  // "http://127.0.0.1:4321", ...
  std::string cookieName;
};

struct RequestFacts {
  std::string_view host;          // Host header, empty when absent
  std::string_view origin;        // Origin header, empty when absent
  std::string_view queryToken;    // ?token=
  std::string_view headerToken;   // X-Vorlent-Token
  std::string_view cookieHeader;  // Cookie
};

enum class Access { Allowed, MissingToken, WrongHost, ForeignOrigin };

Access checkAccess(const AccessPolicy& policy, const RequestFacts& request);

// 32 bytes from the OS random source, as 64 lower-case hex digits.
std::string newAccessToken();

AccessPolicy loopbackPolicy(std::string_view address, unsigned port, std::string token);

// The value of one cookie in a Cookie header, or empty.
std::string_view cookieValue(std::string_view cookieHeader, std::string_view name);

}  // namespace vorlent::serve

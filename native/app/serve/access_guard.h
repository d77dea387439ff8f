#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlent::serve {

// The largest request body a served instance takes: a 50 MiB binary response saved through
// `write_binary_file` is about 67 MiB of Base64, and the state of a big workspace fits many
// times over. Anything longer is refused before it is read.
inline constexpr std::int64_t kMaxRequestBodyBytes = std::int64_t{128} * 1024 * 1024;

// Who may talk to a served instance: holders of the token, addressing us by a name we listen
// on (so a rebinding DNS name is refused), from our own origin or from no page at all. The
// token travels only in a header or the query of our own URLs, never in a cookie: cookies are
// shared by every port of the host, so any other local service would receive it.
struct AccessPolicy {
  std::string token;
  std::vector<std::string> allowedHosts;    // "127.0.0.1:4321", "localhost:4321"
  std::vector<std::string> allowedOrigins;  // "http://127.0.0.1:4321", ...
  std::int64_t maxBodyBytes = kMaxRequestBodyBytes;
};

// What is known of a request once its request line and headers are in, before its body.
struct RequestFacts {
  std::string_view method;
  std::string_view path;
  std::string_view host;           // Host header, empty when absent
  std::string_view origin;         // Origin header, empty when absent
  std::string_view queryToken;     // ?token=
  std::string_view headerToken;    // X-Vorlent-Token
  std::int64_t contentLength = 0;  // as declared; 0 for a chunked body, counted as it comes
};

enum class Access { Allowed, MissingToken, WrongHost, ForeignOrigin };

// Every request must address us by our own name from no foreign page; the commands and the
// event stream also need the token. The page's own files carry nothing secret, so they are
// served without it and the page needs no credential to load.
Access checkAccess(const AccessPolicy& policy, const RequestFacts& request);

// Whether the path belongs to the commands and events rather than the page's files.
bool isApiPath(std::string_view path);

// The answer to a request that must not go further, or status 0 to read its body and serve it.
struct Verdict {
  unsigned status = 0;
  std::string text;
};

// 413, naming the policy's limit.
Verdict bodyTooLarge(const AccessPolicy& policy);

// Decides on the request line and headers alone, so a refused peer never gets its body read.
Verdict screenRequest(const AccessPolicy& policy, const RequestFacts& request);

// 32 bytes from the OS random source, as 64 lower-case hex digits.
std::string newAccessToken();

AccessPolicy loopbackPolicy(std::string_view address, unsigned port, std::string token);

}  // namespace vorlent::serve

#pragma once

// The request guard: URL normalisation, the URL check run before and after variables are
// resolved, the private-address test for redirect targets, and the key names whose values are
// masked elsewhere.
#include <string>
#include <string_view>
#include <vector>

namespace vorlent::transport {

// Desktop: the window, and `vorlent serve` on loopback. Web: serve bound to another address,
// where requests must not reach the serving host's private network.
enum class Profile { Desktop, Web };

// Allowed schemes with their colon, e.g. "https:": the ones the transport can send.
std::vector<std::string> allowedProtocols(Profile profile);

// Adds a scheme to a bare host: http:// for local and private-range hosts, https:// for the
// rest. Text with a scheme, a placeholder or a blocked scheme comes back trimmed.
std::string normalizeUrl(std::string_view input);

struct GuardResult {
  bool valid = false;
  std::string normalizedUrl;  // when valid
  std::string error;          // when not

  bool operator==(const GuardResult&) const = default;
};

// The URL guard. Text with placeholders passes as it is; they are checked after resolution.
GuardResult validateUrl(std::string_view input, Profile profile);

// Whether the URL points into a private, loopback or metadata network. Always false on the
// desktop profile, where the user's own machine and network are fair targets.
bool isPrivateUrl(std::string_view url, Profile profile);

}  // namespace vorlent::transport

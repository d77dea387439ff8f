// The cookie jar's readers of outside input: `set-cookie` header texts as servers send them and
// the URLs the jar matches against. None may crash or throw; what they promise must hold:
// - every piece of a split header is non-empty and trimmed, and together the pieces never hold
//   more than the header did;
// - a cookie the jar would store is covered by the host it came from.
// The input is split at the first NUL byte: the header text, then the host or URL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/cookies.h"
#include "store/cookie_jar_slice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto nul = input.find('\0');
  const std::string_view header = input.substr(0, nul);
  const std::string_view host = nul == std::string_view::npos ? "" : input.substr(nul + 1);

  std::size_t total = 0;
  for (const auto& piece : vorlent::engine::splitSetCookieText(header)) {
    if (piece.empty() || piece.front() == ' ' || piece.back() == ' ') std::abort();
    total += piece.size();
    if (auto cookie = vorlent::store::parseSetCookie(piece, host)) {
      if (!vorlent::store::domainCovers(cookie->domain, host)) std::abort();
      (void)vorlent::engine::cookieMatches(*cookie, host, 0);
      (void)vorlent::engine::cookieMatches(*cookie, "https://" + std::string(host) + "/", 0);
    }
  }
  if (total > header.size()) std::abort();
  (void)vorlent::engine::cookieHost(host);
  return 0;
}

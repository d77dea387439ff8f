#pragma once

// URLs as the transport sends them, parsed by libcurl's URL API so that what the guard accepts
// is exactly what the exchange will use.
#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::transport {

struct UrlParts {
  std::string href;    // normalised, without fragment: what is requested and compared
  std::string scheme;  // lower case, without ":"
  std::string host;    // lower case; an IPv6 address keeps its brackets
  std::string port;    // the scheme's default when none is written; empty when it has none
};

// Leading and trailing control characters and spaces are ignored and tabs and line breaks
// inside are dropped, as browsers do; spaces and non-ASCII bytes in the path and query are
// percent-encoded. Fails with libcurl's description of the fault.
Result<UrlParts> parseUrl(std::string_view text);

// A reference (a redirect's Location) resolved against `base`.
Result<UrlParts> resolveUrl(const UrlParts& base, std::string_view reference);

// scheme://host:port, for same-origin comparisons.
std::string originOf(const UrlParts& url);

}  // namespace vorlent::transport

#pragma once

// curl's own command-line options, as its documentation lists them: which ones take a value,
// and what the importer does with each. Knowing every value-taking option is what keeps a value
// (`--trace-ascii log.txt`) from being read as the URL.
#include <string_view>

namespace vorlent::io {

enum class CurlOptionUse {
  // Read into the request.
  Applied,
  // Changes only what curl does with the reply, its output or its retries: the request is the
  // same without it.
  Ignored,
  // Changes what is sent or how (proxies, certificates, protocol versions, files): the
  // imported request goes out without it.
  NotApplied,
};

struct CurlOption {
  std::string_view longName;  // without the leading "--"
  char shortName = '\0';      // '\0' when the option has no single-letter form
  bool takesValue = false;
  CurlOptionUse use = CurlOptionUse::NotApplied;
};

// The option with this long name (without "--"), or null.
const CurlOption* findLongCurlOption(std::string_view name);

// The option with this single-letter name, or null.
const CurlOption* findShortCurlOption(char letter);

}  // namespace vorlent::io

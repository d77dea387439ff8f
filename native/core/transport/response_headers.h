#pragma once

// Response headers as libcurl hands them over, line by line, turned into the reply's header
// object.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/response.h"

namespace vorlent::transport {

// Lower-case names with their values, in arrival order, repeats kept.
using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// What the window shell must not receive from a server: policies that would apply to the page,
// headers in the shell's own namespace and values that point at the shell's own scheme.
struct HeaderFilter {
  std::string privatePrefix = "x-vorlent-";
  std::string shellScheme = "vorlent:";
};

// Reads one exchange's header lines. Interim (1xx) blocks are skipped; lines after the final
// block (trailers) are ignored.
class HeaderCollector {
 public:
  // One line as received, line break included. True when it completed the final block.
  bool feed(std::string_view line);
  // For an exchange that ended without the blank line that closes the block.
  void finish() { complete_ = true; }

  [[nodiscard]] bool complete() const { return complete_; }
  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] const HeaderLines& lines() const { return lines_; }

 private:
  HeaderLines lines_;
  int status_ = 0;
  bool complete_ = false;
};

// The first value of a (lower-case) name.
std::optional<std::string_view> firstHeader(const HeaderLines& lines, std::string_view name);

// Filtered, with repeated names turned into lists at the place of their first arrival.
model::ResponseHeaders toResponseHeaders(const HeaderLines& lines, const HeaderFilter& filter);

}  // namespace vorlent::transport

/*
 * Collects raw header lines into name/value pairs and shapes them into the reply's header object.
 * HeaderCollector::feed takes the lines in arrival order, starts over at each status line and
 * reports completion once; toResponseHeaders then filters the lines and groups repeats. Names are
 * lowered on the way in, which lets firstHeader and the filter compare them exactly.
 */
#include "transport/response_headers.h"

#include <unordered_map>

#include "platform/text.h"
#include "transport/content.h"

namespace vorlent::transport {

namespace {

int parseStatus(std::string_view statusLine) {
  const std::size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  // "HTTP/1.1 404 Not Found" gives 404. A code that is cut short or holds a non-digit gives 0,
  // which feed does not take for an interim status.
  const std::string_view code = statusLine.substr(space + 1, 3);
  if (code.size() != 3) return 0;
  int value = 0;
  for (const char c : code) {
    if (!platform::isAsciiDigit(c)) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool isDropped(const std::string& name, const std::string& value, const HeaderFilter& filter) {
  // rfind at position 0 is a prefix test. An empty prefix would match every name, so an empty
  // setting switches its test off instead.
  if (name.rfind("content-security-policy", 0) == 0) return true;
  if (!filter.privatePrefix.empty() && name.rfind(filter.privatePrefix, 0) == 0) return true;
  return !filter.shellScheme.empty() && platform::containsIgnoreCase(value, filter.shellScheme);
}

}  // namespace

bool HeaderCollector::feed(std::string_view line) {
  if (complete_) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    // Discards what an interim or earlier block left behind, so only the last block's headers
    // remain.
    lines_.clear();
    status_ = parseStatus(line);
    return false;
  }
  // This has to come before the front() calls below, which need a non-empty line.
  if (line.empty()) {
    if (status_ >= 100 && status_ < 200) return false;  // an interim block; the real one follows
    complete_ = true;
    return true;
  }
  if (line.front() == ' ' || line.front() == '\t') {
    // An obsolete folded continuation of the previous value.
    if (!lines_.empty()) {
      const std::string_view more = platform::trimHttpSpace(line);
      if (!more.empty()) {
        std::string& value = lines_.back().second;
        if (!value.empty()) value.push_back(' ');
        value += headerText(more);
      }
    }
    return false;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = platform::trimHttpSpace(line.substr(0, colon));
  if (name.empty()) return false;
  lines_.emplace_back(platform::toLowerAscii(headerText(name)),
                      headerText(platform::trimHttpSpace(line.substr(colon + 1))));
  return false;
}

std::optional<std::string_view> firstHeader(const HeaderLines& lines, std::string_view name) {
  for (const auto& [key, value] : lines) {
    if (key == name) return value;
  }
  return std::nullopt;
}

model::ResponseHeaders toResponseHeaders(const HeaderLines& lines, const HeaderFilter& filter) {
  model::ResponseHeaders headers;
  std::unordered_map<std::string, std::size_t> indexOf;
  for (const auto& [name, value] : lines) {
    if (isDropped(name, value, filter)) continue;
    // Positions are stored rather than pointers because headers may move its elements as it grows.
    // For a repeated name emplace keeps the old entry, so it still leads to the first arrival.
    const auto [it, inserted] = indexOf.emplace(name, headers.size());
    if (inserted) {
      headers.emplace_back(name, value);
      continue;
    }
    model::HeaderValue& existing = headers[it->second].second;
    if (auto* single = std::get_if<std::string>(&existing)) {
      // The list is built before the assignment, because assigning destroys the string that single
      // points at.
      std::vector<std::string> values{std::move(*single), value};
      existing = std::move(values);
    } else {
      std::get<std::vector<std::string>>(existing).push_back(value);
    }
  }
  return headers;
}

}  // namespace vorlent::transport

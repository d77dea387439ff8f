/*
 * Validates and merges the header rows of a send into the list that goes on the wire. Each row is
 * filtered, checked, stripped of a repeated name and then merged into the headers collected so
 * far; the first bad name or value ends the whole call with an error. The default User-Agent comes
 * last, once it is known that no row supplied one.
 */
#include "transport/request_headers.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace vorlent::transport {

namespace {

// Headers that browsers reserve for themselves; sending them from here would misrepresent
// where the request comes from.
constexpr std::array<std::string_view, 9> kForbiddenNames = {
    "origin",         "referer",   "sec-fetch-dest",   "sec-fetch-mode",    "sec-fetch-site",
    "sec-fetch-user", "sec-ch-ua", "sec-ch-ua-mobile", "sec-ch-ua-platform"};

bool isForbidden(std::string_view name) {
  // The table is in lower case, so the name has to be lowered before the comparison.
  const std::string lowered = platform::toLowerAscii(name);
  return std::find(kForbiddenNames.begin(), kForbiddenNames.end(), lowered) !=
         kForbiddenNames.end();
}

bool hasLineBreak(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set; a view built from the bare literal
  // would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// RFC 9110 token characters.
bool isTokenChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

Status checkName(std::string_view name) {
  if (hasLineBreak(name)) {
    return Status::failure("Invalid header name: newline characters are not allowed");
  }
  // all_of is true for an empty name, so the caller has to skip empty names first.
  if (!std::all_of(name.begin(), name.end(), isTokenChar)) {
    return Status::failure("Invalid header name: \"" + std::string(name) + "\"");
  }
  return okStatus();
}

}  // namespace

Result<RequestHeaders> prepareRequestHeaders(const std::vector<OptionRow>& rows) {
  RequestHeaders headers;
  for (const OptionRow& row : rows) {
    if (!row.value || row.value->empty()) continue;
    const std::string_view name = platform::trimHttpSpace(row.key);
    if (name.empty() || isForbidden(name)) continue;
    if (auto status = checkName(name); !status) return status.error();

    std::string_view value = *row.value;
    // The prefix must match the trimmed name in exact case with the colon right behind it, at
    // index 13 for Authorization. The size test comes first so that this index exists.
    if (value.size() > name.size() && value.substr(0, name.size()) == name &&
        value[name.size()] == ':') {
      value = platform::trim(value.substr(name.size() + 1));
    }
    value = platform::trimHttpSpace(value);
    if (hasLineBreak(value)) {
      return Error{"Invalid header value for \"" + std::string(name) +
                       "\": newline characters are not allowed",
                   {}};
    }
    // Dropped only after the checks, so a line break in a Content-Length row still fails the send.
    if (platform::equalsIgnoreCase(name, "content-length")) continue;

    const bool isCookie = platform::equalsIgnoreCase(name, "cookie");
    // Cookie rows merge whatever their case, so a=1 and b=2 become a=1; b=2. Other names replace
    // an earlier value only when spelled the same, and the header keeps its first position.
    const auto existing = std::find_if(headers.begin(), headers.end(), [&](const auto& header) {
      return isCookie ? platform::equalsIgnoreCase(header.name, name) : header.name == name;
    });
    if (existing == headers.end()) {
      headers.push_back(RequestHeader{std::string(name), std::string(value)});
    } else if (isCookie) {
      existing->value += "; ";
      existing->value += value;
    } else {
      existing->value = std::string(value);
    }
  }
  if (!hasHeader(headers, "user-agent")) {
    headers.push_back(RequestHeader{"User-Agent", std::string(kDefaultUserAgent)});
  }
  return headers;
}

bool hasHeader(const RequestHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const RequestHeader& header) {
    return platform::equalsIgnoreCase(header.name, name);
  });
}

void removeHeader(RequestHeaders& headers, std::string_view name) {
  std::erase_if(headers, [&](const RequestHeader& header) {
    return platform::equalsIgnoreCase(header.name, name);
  });
}

}  // namespace vorlent::transport

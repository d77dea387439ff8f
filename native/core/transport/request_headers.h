#pragma once

// The header rows of a send turned into the headers that go on the wire.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "transport/send_options.h"

namespace vorlent::transport {

struct RequestHeader {
  std::string name;
  std::string value;

  bool operator==(const RequestHeader&) const = default;
};
using RequestHeaders = std::vector<RequestHeader>;

inline constexpr std::string_view kDefaultUserAgent = "Vorlent/1.0";

// Rows without a value and the headers a browser would not let a page set are skipped; a value
// that repeats its own name ("Authorization: Bearer x") loses that prefix; Cookie rows are
// joined with "; "; another repeated name keeps its last value; User-Agent defaults to
// "Vorlent/1.0". Content-Length is dropped because the transport frames the body itself. A name
// or value that could smuggle another header line fails the send.
Result<RequestHeaders> prepareRequestHeaders(const std::vector<OptionRow>& rows);

// Names compare without regard to case, as HTTP compares them.
bool hasHeader(const RequestHeaders& headers, std::string_view name);
void removeHeader(RequestHeaders& headers, std::string_view name);

}  // namespace vorlent::transport

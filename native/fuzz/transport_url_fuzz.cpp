// The transport's readers of outside input: URLs typed by users or sent as redirects, query
// text, Content-Disposition values, response header lines, response bodies and the page's send
// options. None may crash or throw; what they promise must hold:
// - texts that end up in a reply (bodies, header names and values, file names) are UTF-8;
// - query rows read back from the query text built from them are the same rows;
// - the guard only calls URLs valid that it can hand back, and normalising is idempotent.
// The input is split at the first NUL byte: the part before it is the text under test, the
// rest (if any) is a second text for the readers that take two.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/utf8.h"
#include "transport/content.h"
#include "transport/query.h"
#include "transport/request_headers.h"
#include "transport/response_headers.h"
#include "transport/send_options.h"
#include "transport/url.h"
#include "transport/url_guard.h"

namespace {

using namespace vorlent::transport;  // NOLINT(google-build-using-namespace)

void require(bool condition) {
  if (!condition) std::abort();
}

bool isUtf8(std::string_view text) {
  return vorlent::platform::isValidUtf8(text);
}

void checkUrl(std::string_view text) {
  const std::string normalized = normalizeUrl(text);
  require(normalizeUrl(normalized) == normalized || normalized == text);
  for (const Profile profile : {Profile::Desktop, Profile::Web}) {
    const GuardResult result = validateUrl(text, profile);
    require(result.valid ? result.error.empty() : !result.error.empty());
    if (result.valid) require(result.normalizedUrl == normalized);
    (void)isPrivateUrl(text, profile);
  }
  if (const auto parsed = parseUrl(text); parsed.ok()) {
    require(parsed->href.find('#') == std::string::npos);
    const auto again = parseUrl(parsed->href);
    require(again.ok() && again->href == parsed->href);
  }
}

void checkQuery(std::string_view text) {
  const auto rows = parseQueryString(text);
  std::vector<vorlent::model::KeyValueRow> comparable;
  for (const auto& row : rows) {
    require(!row.key.empty());
    // Blank keys are not written, and text that did not decode is kept raw; both are fine.
    const bool blank = vorlent::platform::trim(row.key).empty();
    if (blank || !isUtf8(row.key) || (row.value && !isUtf8(*row.value))) continue;
    comparable.push_back(row);
  }
  require(parseQueryString(buildQueryString(comparable, QueryOptions{false})) == comparable);
  require(stripQuery(text).size() <= text.size());
  require(queryPart(text).size() <= text.size());
}

void checkResponse(std::string_view text, std::string_view body) {
  if (const auto name = fileNameFromDisposition(text)) {
    require(!name->empty());
    require(isUtf8(*name) || !isUtf8(text));
  }
  (void)isBinaryContentType(text);

  HeaderCollector collector;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    collector.feed(text.substr(start, stop - start));
    start = stop;
  }
  for (const auto& [name, value] : collector.lines()) require(isUtf8(name) && isUtf8(value));
  const vorlent::model::ResponseHeaders headers = toResponseHeaders(collector.lines(), {});
  require(headers.size() <= collector.lines().size());

  require(isUtf8(decodeBodyText(std::string(body))));
  require(isUtf8(headerText(body)));
}

void checkOptions(std::string_view text) {
  const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
  if (json.is_discarded()) return;
  const auto options = parseSendRequestOptions(json);
  if (!options.ok()) {
    require(!options.message().empty());
    return;
  }
  nlohmann::ordered_json written;
  to_json(written, *options);
  const auto again = parseSendRequestOptions(written);
  require(again.ok() && *again == *options);
  (void)prepareRequestHeaders(options->headers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view first = input.substr(0, split);
  const std::string_view second =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  checkUrl(first);
  checkQuery(first);
  checkResponse(first, second.empty() ? input : second);
  checkOptions(input);
  return 0;
}

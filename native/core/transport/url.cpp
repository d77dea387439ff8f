/*
 * Parses, resolves and takes apart URLs through libcurl's URL handle. Text is first cleaned and
 * cut at "#", then set on a handle, and `partsOf` reads back the form libcurl made of it. Failures
 * travel as `Result` values, while handles and libcurl's strings are freed by their deleters on
 * every way out.
 */
#include "transport/url.h"

#include <curl/curl.h>

#include <memory>

#include "platform/text.h"

namespace vorlent::transport {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlStringDeleter {
  void operator()(char* text) const noexcept { curl_free(text); }
};

// Unknown schemes parse here, so a caller such as `validateUrl` can refuse them with its own
// message. No scheme is guessed: `parseUrl` fails on text without one.
constexpr unsigned int kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

std::string cleanUp(std::string_view text) {
  // The cast matters where `char` is signed: a UTF-8 byte such as 0xC3 would be negative there and
  // count as an edge.
  const auto isEdge = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && isEdge(text.front())) text.remove_prefix(1);
  while (!text.empty() && isEdge(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

std::string withoutFragment(std::string text) {
  if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
  return text;
}

Result<std::string> getPart(CURLU* url, CURLUPart part, unsigned int flags) {
  char* raw = nullptr;
  const CURLUcode code = curl_url_get(url, part, &raw, flags);
  const std::unique_ptr<char, CurlStringDeleter> owned(raw);
  if (code == CURLUE_NO_PORT) return std::string();
  if (code != CURLUE_OK) return Result<std::string>::failure(curl_url_strerror(code));
  return std::string(raw);
}

Result<UrlParts> partsOf(CURLU* url) {
  auto href = getPart(url, CURLUPART_URL, 0);
  if (!href) return href.error();
  auto scheme = getPart(url, CURLUPART_SCHEME, 0);
  if (!scheme) return scheme.error();
  auto host = getPart(url, CURLUPART_HOST, 0);
  if (!host) return host.error();
  auto port = getPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!port) return port.error();
  return UrlParts{withoutFragment(std::move(*href)), platform::toLowerAscii(*scheme),
                  platform::toLowerAscii(*host), std::move(*port)};
}

Result<UrlParts> parseInto(CURLU* url, const std::string& text) {
  // `c_str()` would end at an embedded NUL, and libcurl would parse only the part before it.
  if (text.find('\0') != std::string::npos) return Result<UrlParts>::failure("Bad URL");
  const CURLUcode code = curl_url_set(url, CURLUPART_URL, text.c_str(), kParseFlags);
  if (code != CURLUE_OK) return Result<UrlParts>::failure(curl_url_strerror(code));
  return partsOf(url);
}

}  // namespace

Result<UrlParts> parseUrl(std::string_view text) {
  const UrlHandle url(curl_url());
  if (!url) return Result<UrlParts>::failure("Out of memory");
  return parseInto(url.get(), withoutFragment(cleanUp(text)));
}

Result<UrlParts> resolveUrl(const UrlParts& base, std::string_view reference) {
  const std::string cleaned = cleanUp(reference);
  // An empty or fragment-only reference names the base document itself; libcurl would take
  // it relative to the base's folder instead.
  if (cleaned.empty() || cleaned.front() == '#') return base;
  const UrlHandle url(curl_url());
  if (!url) return Result<UrlParts>::failure("Out of memory");
  // With the base already in the handle, the `curl_url_set` in `parseInto` resolves against it: a
  // base path of /x/y and the reference "z" give /x/z.
  if (curl_url_set(url.get(), CURLUPART_URL, base.href.c_str(), kParseFlags) != CURLUE_OK) {
    return Result<UrlParts>::failure("Bad base URL");
  }
  return parseInto(url.get(), withoutFragment(cleaned));
}

std::string originOf(const UrlParts& url) {
  // `port` is filled in even when the URL leaves it out, so an https URL with and without ":443"
  // gives the same origin.
  return url.scheme + "://" + url.host + ":" + url.port;
}

}  // namespace vorlent::transport

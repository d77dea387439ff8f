/*
 * Turns raw response bytes and header values into what a reply can carry. The media type decides
 * between Base64 and text, a Content-Disposition value yields a file name, and body and header
 * bytes become UTF-8. The functions keep no state, so they can be called in any order; the two
 * file name parsers share one scan for a parameter's value.
 */
#include "transport/content.h"

#include "platform/base64.h"
#include "platform/percent.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "transport/query.h"

namespace vorlent::transport {

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first because the unsigned subtraction would wrap on a shorter text and
  // make substr() throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text after `name`, optional white space, "=" and optional white space. Names match in
// any case and only at the start of a parameter, so `xfilename=` is not taken for `filename=`
// and `filename*=` is not taken for `filename=`.
std::optional<std::string_view> parameterValue(std::string_view header, std::string_view name) {
  for (std::size_t at = 0; at + name.size() <= header.size(); ++at) {
    if (!platform::equalsIgnoreCase(header.substr(at, name.size()), name)) continue;
    const char before = at == 0 ? ';' : header[at - 1];
    if (before != ';' && before != ' ' && before != '\t') continue;
    std::string_view rest = platform::trimHttpSpace(header.substr(at + name.size()));
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    // The value runs to the end of the header, later parameters included, so both callers cut it
    // at ";" themselves.
    return platform::trimHttpSpace(rest);
  }
  return std::nullopt;
}

std::optional<std::string> extendedFileName(std::string_view header) {
  const auto value = parameterValue(header, "filename*");
  if (!value) return std::nullopt;
  constexpr std::string_view kCharset = "utf-8''";
  // Any other charset, or a language tag between the quotes, gives no result, and the plain
  // parameter is tried instead.
  if (!platform::startsWithIgnoreCase(*value, kCharset)) return std::nullopt;
  std::string_view encoded = value->substr(kCharset.size());
  // For `UTF-8''a%20b.txt; x=1` the cut leaves `a%20b.txt`, which decodes to `a b.txt`.
  encoded = platform::trimHttpSpace(encoded.substr(0, encoded.find(';')));
  if (encoded.empty()) return std::nullopt;
  return platform::percentDecode(encoded);
}

std::optional<std::string> plainFileName(std::string_view header) {
  auto value = parameterValue(header, "filename");
  if (!value) return std::nullopt;
  std::string_view rest = *value;
  if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) rest.remove_prefix(1);
  const std::size_t stop = rest.find_first_of("\"';");
  const std::string_view name = platform::trim(rest.substr(0, stop));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace

bool isBinaryContentType(std::string_view contentType) {
  const std::string type =
      platform::toLowerAscii(platform::trim(contentType.substr(0, contentType.find(';'))));
  if (type.empty()) return false;
  // The text exceptions must run before the broad prefixes at the end: `Image/SVG+XML;
  // charset=utf-8` is reduced to `image/svg+xml`, matches `+xml` and stays text although it also
  // starts with `image/`.
  if (startsWith(type, "text/")) return false;
  if (type == "application/json" || endsWith(type, "+json")) return false;
  if (type == "application/xml" || endsWith(type, "+xml")) return false;
  if (type == "application/javascript" || type == "application/x-www-form-urlencoded" ||
      type == "application/csv" || type == "application/x-yaml" || type == "application/yaml" ||
      endsWith(type, "+yaml")) {
    return false;
  }
  return startsWith(type, "image/") || startsWith(type, "audio/") || startsWith(type, "video/") ||
         startsWith(type, "font/") || startsWith(type, "application/");
}

std::optional<std::string> fileNameFromDisposition(std::string_view header) {
  if (auto extended = extendedFileName(header)) return extended;
  return plainFileName(header);
}

std::string bytesToBase64(std::string_view bytes) {
  return platform::base64Encode(bytes);
}

std::string decodeBodyText(std::string bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const bool hasMark = startsWith(bytes, kByteOrderMark);
  const std::string_view content =
      std::string_view(bytes).substr(hasMark ? kByteOrderMark.size() : 0);
  // `content` is a view into `bytes`, so the check has to run before the erase shifts the
  // characters under it.
  if (platform::isValidUtf8(content)) {
    if (hasMark) bytes.erase(0, kByteOrderMark.size());
    return bytes;
  }
  return platform::toUtf8Lossy(content);
}

std::string headerText(std::string_view bytes) {
  if (platform::isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  // Each byte is its own code point and needs at most two UTF-8 bytes: 0xE9 becomes C3 A9. Without
  // the unsigned cast it would be negative where char is signed.
  for (const char c : bytes) platform::appendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace vorlent::transport

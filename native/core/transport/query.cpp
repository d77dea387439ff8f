#include "transport/query.h"

#include "model/utf8.h"
#include "platform/utf8.h"
#include "transport/text.h"

namespace vorlent::transport {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool isUnreservedForComponent(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
      return true;
    default:
      return false;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodeQueryPiece(std::string_view raw) {
  std::string spaced(raw);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  if (auto decoded = decodeUriComponent(spaced)) return std::move(*decoded);
  return std::string(raw);
}

// Where the part of a URL that is sent ends.
std::size_t fragmentStart(std::string_view url) {
  const std::size_t hash = url.find('#');
  return hash == std::string_view::npos ? url.size() : hash;
}

}  // namespace

std::string encodeUriComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreservedForComponent(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[byte >> 4U]);
      out.push_back(kHexDigits[byte & 0x0FU]);
    }
  }
  return out;
}

std::optional<std::string> decodeUriComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!platform::isValidUtf8(out)) return std::nullopt;
  return out;
}

std::string buildQueryString(const std::vector<model::KeyValueRow>& rows, QueryOptions options) {
  std::string out;
  for (const model::KeyValueRow& row : rows) {
    if (text::trim(row.key).empty()) continue;
    if (options.enabledOnly && !row.isEnabled()) continue;
    if (!out.empty()) out.push_back('&');
    out += encodeUriComponent(row.key);
    if (row.value) {
      out.push_back('=');
      out += encodeUriComponent(*row.value);
    }
  }
  return out;
}

std::string appendQueryString(std::string_view url, const std::vector<model::KeyValueRow>& rows,
                              QueryOptions options) {
  const std::string query = buildQueryString(rows, options);
  if (query.empty()) return std::string(url);
  const std::size_t end = fragmentStart(url);
  const std::string_view sent = url.substr(0, end);
  std::string out(sent);
  out.push_back(sent.find('?') == std::string_view::npos ? '?' : '&');
  out += query;
  out += url.substr(end);
  return out;
}

std::vector<model::KeyValueRow> parseQueryString(std::string_view text) {
  std::vector<model::KeyValueRow> rows;
  if (text.empty()) return rows;
  if (text.front() == '?') text.remove_prefix(1);
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (piece.empty()) continue;
    model::KeyValueRow row;
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      row.key = decodeQueryPiece(piece);
      row.value = std::nullopt;
    } else {
      row.key = decodeQueryPiece(piece.substr(0, eq));
      row.value = decodeQueryPiece(piece.substr(eq + 1));
    }
    if (row.key.empty()) continue;
    row.enabled = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string stripQuery(std::string_view url) {
  return std::string(url.substr(0, url.find('?')));
}

std::string queryPart(std::string_view url) {
  const std::size_t question = url.find('?');
  if (question == std::string_view::npos) return {};
  const std::string_view rest = url.substr(question + 1);
  return std::string(rest.substr(0, rest.find('#')));
}

std::string stripFragment(std::string_view url) {
  return std::string(url.substr(0, url.find('#')));
}

std::size_t utf8ByteLength(std::string_view text) {
  return model::utf8ByteLength(text);
}

}  // namespace vorlent::transport

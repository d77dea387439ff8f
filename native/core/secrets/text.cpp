#include "secrets/text.h"

#include "platform/utf8.h"

namespace vorlent::secrets {
namespace {

bool isTrimmable(char32_t codePoint) {
  return codePoint == 0xFEFF || platform::isUnicodeWhiteSpace(codePoint);
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto step = platform::decodeUtf8(text, begin);
    if (!step.valid || !isTrimmable(step.codePoint)) break;
    begin += step.length;
  }
  std::size_t end = begin;
  // The end is found walking forwards: a backwards walk would have to guess where a broken
  // sequence starts.
  for (std::size_t pos = begin; pos < text.size();) {
    const auto step = platform::decodeUtf8(text, pos);
    pos += step.length;
    if (!step.valid || !isTrimmable(step.codePoint)) end = pos;
  }
  return text.substr(begin, end - begin);
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = platform::decodeUtf8(text, pos);
    out.push_back(text.substr(pos, step.length));
    pos += step.length;
  }
  return out;
}

bool isVariableReference(std::string_view value) {
  const std::string_view t = trim(value);
  if (t.size() < 5 || !t.starts_with("{{") || !t.ends_with("}}")) return false;
  const std::string_view inner = t.substr(2, t.size() - 4);
  return inner.find('}') == std::string_view::npos;
}

}  // namespace vorlent::secrets

/*
 * Cuts text into UTF-8 characters and recognises a value that is one whole `{{name}}` reference.
 * The pieces are views into the caller's text, which must outlive them.
 */
#include "secrets/text.h"

#include "platform/text.h"
#include "platform/utf8.h"

namespace vorlent::secrets {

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
  const std::string_view t = platform::trim(value);
  // Five is the length of `{{a}}`, so `{{}}` fails here and the subtraction below cannot wrap.
  if (t.size() < 5 || !t.starts_with("{{") || !t.ends_with("}}")) return false;
  const std::string_view inner = t.substr(2, t.size() - 4);
  return inner.find('}') == std::string_view::npos;
}

}  // namespace vorlent::secrets

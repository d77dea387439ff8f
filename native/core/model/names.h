#pragma once

// Names that must be unique (collections, siblings in a tree, environments, bookmarks) are
// compared without regard to letter case, for every script a user may type, not only ASCII.
#include <clocale>
#include <cstdint>
#include <locale.h>
#include <string>
#include <string_view>
#include <wctype.h>

namespace vorlent::model {

namespace names_detail {

// Unicode lower-casing comes from the C library's UTF-8 locale, made once and never freed;
// without one only ASCII letters fold.
inline locale_t foldingLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) {
      made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    }
    return made;
  }();
  return locale;
}

inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace names_detail

// The name in lower case. Bytes that are not well-formed UTF-8 are kept as they are.
inline std::string foldName(std::string_view name) {
  const locale_t locale = names_detail::foldingLocale();
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<std::uint8_t>(name[i]);
    if (lead < 0x80) {
      out += (lead >= 'A' && lead <= 'Z') ? static_cast<char>(lead + ('a' - 'A'))
                                          : static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    }
    bool wellFormed = length != 0 && i + length <= name.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(name[i + k]);
      if ((next & 0xC0) != 0x80) wellFormed = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (wellFormed && ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
                       (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) {
      wellFormed = false;
    }
    if (!wellFormed) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    char32_t lower = cp;
    if (locale != static_cast<locale_t>(nullptr)) {
      lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), locale));
    }
    names_detail::appendUtf8(out, lower);
    i += length;
  }
  return out;
}

// Whether two names count as the same name.
inline bool sameName(std::string_view a, std::string_view b) {
  return foldName(a) == foldName(b);
}

}  // namespace vorlent::model

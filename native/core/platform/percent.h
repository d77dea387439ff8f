#pragma once

// Percent-encoding of UTF-8 text, byte by byte. The byte sets differ by where the text goes;
// each is named for that place.
#include <optional>
#include <string>
#include <string_view>

namespace vorlent::platform {

enum class PercentSet {
  // ASCII letters, digits and - _ . ! ~ * ' ( ) stay: a URI component such as a query key or
  // value, as the page's encodeURIComponent writes it.
  Component,
  // ASCII letters, digits, - . _ ~ and "/" stay: the path of a file: URI.
  FilePath,
  // ASCII letters, digits and * - . _ stay and a space becomes "+":
  // application/x-www-form-urlencoded.
  Form,
};

std::string percentEncode(std::string_view text, PercentSet set);

// What "+" means in the text being decoded: itself (a URI component) or a space (form and
// query text).
enum class PlusSign { Literal, Space };

// Undoes %XX escapes; nothing when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> percentDecode(std::string_view text, PlusSign plus = PlusSign::Literal);

// The decoded text, or the text as written when it does not decode, so one stray "%" in a
// pasted URL loses nothing.
std::string percentDecodeOrKeep(std::string_view text, PlusSign plus);

// Every well-formed escape decoded and a malformed one kept as written, without checking the
// result is UTF-8: for looking into a value (is it a secret?), never for producing one.
std::string percentDecodeLoose(std::string_view text, PlusSign plus);

}  // namespace vorlent::platform

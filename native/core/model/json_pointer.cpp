/*
 * Turns object keys into JSON pointer segments and back: `a/b~c` becomes `a~1b~0c`, and unescaping
 * that gives `a/b~c` again.
 */
#include "model/json_pointer.h"

namespace vorlent::model {

std::string escapePointerSegment(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  for (char c : segment) {
    // Each source character is handled once, so the `~` written for a `/` is not escaped again.
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescapePointerSegment(std::string_view segment) {
  // "~1" first, then "~0", so "~01" reads as "~1" and not as "/".
  std::string slashed;
  slashed.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // A `~` at the end or before another character is copied as it stands.
    if (segment[i] == '~' && i + 1 < segment.size() && segment[i + 1] == '1') {
      slashed += '/';
      ++i;
    } else {
      slashed += segment[i];
    }
  }
  std::string out;
  out.reserve(slashed.size());
  for (std::size_t i = 0; i < slashed.size(); ++i) {
    if (slashed[i] == '~' && i + 1 < slashed.size() && slashed[i + 1] == '0') {
      out += '~';
      ++i;
    } else {
      out += slashed[i];
    }
  }
  return out;
}

}  // namespace vorlent::model

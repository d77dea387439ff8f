#pragma once

// Small text operations the transport's rules are written in: ASCII case folding (header names,
// schemes and host names are ASCII by the time they are compared) and trimming as the page
// trims.
#include <string>
#include <string_view>

namespace vorlent::transport::text {

char lowerAscii(char c);
std::string toLowerAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool containsIgnoreCase(std::string_view text, std::string_view needle);
bool isAsciiDigit(char c);

// Removes white space and line terminators at both ends (Unicode White_Space and U+FEFF, as
// the page's trim does), so a pasted URL or header value behaves the same on both paths.
std::string_view trim(std::string_view text);

// ASCII space and horizontal tab only: the optional white space of HTTP header syntax.
std::string_view trimHttpSpace(std::string_view text);

}  // namespace vorlent::transport::text

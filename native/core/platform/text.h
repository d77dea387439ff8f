#pragma once

// The small text operations every area is written in. Texts are UTF-8 from anywhere (servers,
// files, users), so each function accepts any bytes. Case folding is ASCII only: header names,
// schemes, hosts, attribute and format names are ASCII by the time they are compared, and a
// locale must never change how a byte compares.
#include <string>
#include <string_view>

namespace vorlent::platform {

// --- Trimming. The variants differ in what counts as space, and each caller picks the one its
// format defines.

// Unicode White_Space and U+FEFF at both ends, as the page's trim removes them, so a pasted URL
// or value behaves the same on both paths. Bytes that are not UTF-8 stop the trim.
std::string_view trim(std::string_view text);

// Space, tab, line feed, carriage return, form feed and vertical tab: white space of line- and
// attribute-based formats (.env files, Set-Cookie attributes, names typed in a form).
bool isAsciiSpace(char c);
std::string_view trimAsciiSpace(std::string_view text);
std::string_view trimAsciiSpaceEnd(std::string_view text);

// Space, tab, line feed and carriage return: JSON's insignificant white space, and the blanks
// between words of a pasted shell command.
bool isJsonSpace(char c);
std::string_view trimJsonSpace(std::string_view text);

// Space and tab only: the optional white space of HTTP header syntax.
bool isHttpSpace(char c);
std::string_view trimHttpSpace(std::string_view text);

// --- ASCII case.

char toLowerAscii(char c);
char toUpperAscii(char c);
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool containsIgnoreCase(std::string_view text, std::string_view needle);

bool isAsciiDigit(char c);
// The value of a hexadecimal digit, or -1.
int hexDigitValue(char c);

}  // namespace vorlent::platform

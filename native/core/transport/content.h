#pragma once

// What a response's content is: binary or text, the file name it suggests, and how its bytes
// become the reply's body text.
#include <optional>
#include <string>
#include <string_view>

namespace vorlent::transport {

// Whether a body of this media type is shown as Base64 instead of text. Unknown and empty
// types count as text.
bool isBinaryContentType(std::string_view contentType);

// The file name a Content-Disposition value names: the UTF-8 extended form first, then the
// plain `filename=` parameter.
std::optional<std::string> fileNameFromDisposition(std::string_view header);

// Standard Base64 with padding.
std::string bytesToBase64(std::string_view bytes);

// The body as text the way a browser decodes UTF-8: a leading byte order mark is dropped and
// each ill-formed sequence becomes U+FFFD. Valid text is moved, not copied, so a big body is
// never held twice here.
std::string decodeBodyText(std::string bytes);

// Header bytes as text. Values that are not UTF-8 are read as Latin-1, byte for byte, as
// browsers read header values; the reply must be valid UTF-8 to travel as JSON.
std::string headerText(std::string_view bytes);

}  // namespace vorlent::transport

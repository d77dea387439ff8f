#pragma once

// Reading outside JSON safely and the small accessors every importer shares. The importers
// take files from anywhere, so parsing never throws and nesting is bounded before any
// recursive code sees the document.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "model/json_member.h"

namespace vorlent::io {

using Json = nlohmann::ordered_json;

// Deeper documents are refused: real collections nest a few dozen levels at most, and every
// walk over a tree recurses once per level.
inline constexpr int maxImportDepth = 256;

// The text without a leading byte-order mark and without the control characters U+0000 to
// U+0008, U+000B, U+000C and U+000E to U+001F, trimmed.
// The result has at least cleanTextSpareCapacity bytes of capacity past its end.
std::string cleanImportText(std::string_view text);
inline constexpr std::size_t cleanTextSpareCapacity = 64;

// Whether brackets of the text nest deeper than `limit` outside JSON strings; a cheap look
// before the parser builds anything.
bool nestsDeeperThan(std::string_view text, int limit);

// The JSON value of the text, or nothing when it is not JSON or nests too deeply.
std::optional<Json> parseJsonText(std::string_view text);

using model::member;
// A member that is text.
std::optional<std::string> textMember(const Json& object, std::string_view key);
// A text member, or `fallback` when absent or not text.
std::string textOr(const Json& object, std::string_view key, std::string_view fallback);
// A scalar as text the way a script would print it: text as is, numbers and booleans in their
// JSON form; nothing for null, objects and lists.
std::optional<std::string> scalarText(const Json& value);

// JSON text with two-space indentation, the layout of every file the program writes.
std::string dumpIndented(const Json& value);

}  // namespace vorlent::io

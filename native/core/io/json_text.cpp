/*
 * Cleans import text, parses it as JSON without throwing, and reads or prints single values of the
 * resulting tree. Callers clean first and parse second, because the parser gets the text as it
 * stands.
 */
#include "io/json_text.h"


#include "model/json_io.h"
#include "platform/text.h"

namespace vorlent::io {

namespace {

// Tab, line feed and carriage return are kept. The cast matters where char is signed: UTF-8 bytes
// from 0x80 up would be negative, pass the first comparison and be dropped.
bool isDroppedControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x08 || byte == 0x0B || byte == 0x0C || (byte >= 0x0E && byte <= 0x1F);
}

}  // namespace

std::string cleanImportText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Dropped characters vanish before trimming, so a run of them and spaces at either end goes
  // as a whole.
  const auto isEdge = [](char c) { return platform::isJsonSpace(c) || isDroppedControl(c); };
  while (!text.empty() && isEdge(text.front())) text.remove_prefix(1);
  while (!text.empty() && isEdge(text.back())) text.remove_suffix(1);
  std::string out;
  // Room past the end lets the fast JSON reader take the text without copying it.
  out.reserve(text.size() + cleanTextSpareCapacity);
  // Copies whole runs between dropped characters. For `a`, U+0001, `b`, the hit at index 1 appends
  // "a" and moves the start to 2; the final append adds "b".
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDroppedControl(text[i])) continue;
    out.append(text, runStart, i - runStart);
    runStart = i + 1;
  }
  out.append(text, runStart, text.size() - runStart);
  return out;
}

bool nestsDeeperThan(std::string_view text, int limit) {
  return model::json_io::textNestsDeeperThan(text, limit);
}

std::optional<Json> parseJsonText(std::string_view text) {
  if (nestsDeeperThan(text, maxImportDepth)) return std::nullopt;
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error comes back as a discarded value, which must not reach
  // callers.
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<std::string> textMember(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::string textOr(const Json& object, std::string_view key, std::string_view fallback) {
  if (auto text = textMember(object, key)) return std::move(*text);
  return std::string(fallback);
}

std::optional<std::string> scalarText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return value.dump();
  return std::nullopt;
}

std::string dumpIndented(const Json& value) {
  // The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw.
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vorlent::io

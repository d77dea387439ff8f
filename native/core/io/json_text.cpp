#include "io/json_text.h"

#include <cstdio>
#include <ctime>

#include "model/json_io.h"

namespace vorlent::io {

namespace {

bool isDroppedControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x08 || byte == 0x0B || byte == 0x0C || (byte >= 0x0E && byte <= 0x1F);
}

bool isTrimmedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string cleanImportText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Dropped characters vanish before trimming, so a run of them and spaces at either end goes
  // as a whole.
  const auto isEdge = [](char c) { return isTrimmedSpace(c) || isDroppedControl(c); };
  while (!text.empty() && isEdge(text.front())) text.remove_prefix(1);
  while (!text.empty() && isEdge(text.back())) text.remove_suffix(1);
  std::string out;
  // Room past the end lets the fast JSON reader take the text without copying it.
  out.reserve(text.size() + cleanTextSpareCapacity);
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
  if (value.is_discarded()) return std::nullopt;
  return value;
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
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
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string isoTimestamp(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  auto seconds = static_cast<std::time_t>(millis / 1000);
  long long rest = millis % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                parts.tm_sec, rest);
  return buffer;
}

}  // namespace vorlent::io

#include "specs/large_spec.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/text.h"
#include "platform/utf8.h"

namespace vorlent::specs {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `word` (lower case; case ignored in the text) ends just before `end`.
bool endsWithWord(std::string_view text, std::size_t end, std::string_view word) {
  if (end < word.size()) return false;
  std::size_t start = end - word.size();
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (platform::toLowerAscii(text[start + k]) != word[k]) return false;
  }
  return true;
}

struct KeyCounts {
  std::size_t refs = 0;
  std::size_t methods = 0;
};

// Keys are counted from their colons: a key named `$ref` or a method name (or ending in one),
// followed by an optional quote and optional white space, then the colon. Walking back from
// each colon finds every such key in one pass over the text; no two of the words end alike, so
// a colon closes at most one of them.
KeyCounts countKeys(std::string_view text) {
  static constexpr std::string_view kMethods[] = {"get",   "post", "put",     "delete",
                                                  "patch", "head", "options", "trace"};
  KeyCounts counts;
  const char* data = text.data();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* found = std::memchr(data + pos, ':', text.size() - pos);
    if (found == nullptr) break;
    std::size_t colon = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    pos = colon + 1;
    std::size_t end = colon;
    while (end > 0 && platform::isAsciiSpace(text[end - 1])) --end;
    if (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'')) --end;
    if (end == 0) continue;
    char last = platform::toLowerAscii(text[end - 1]);
    if (last == 'f') {
      if (endsWithWord(text, end, "$ref")) ++counts.refs;
      continue;
    }
    for (auto method : kMethods) {
      if (method.back() == last && endsWithWord(text, end, method)) {
        ++counts.methods;
        break;
      }
    }
  }
  return counts;
}

// Distinct names after `#/components/schemas/` or `#/definitions/`.
std::size_t countSchemaNames(std::string_view text) {
  static constexpr std::string_view kPrefixes[] = {"#/components/schemas/", "#/definitions/"};
  std::set<std::string_view> names;
  const char* data = text.data();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* found = std::memchr(data + pos, '#', text.size() - pos);
    if (found == nullptr) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    std::size_t next = pos + 1;
    for (auto prefix : kPrefixes) {
      if (text.substr(pos, prefix.size()) != prefix) continue;
      std::size_t start = pos + prefix.size();
      std::size_t end = start;
      while (end < text.size() && isNameChar(text[end])) ++end;
      if (end > start) names.emplace(text.substr(start, end - start));
      next = end;
      break;
    }
    pos = next;
  }
  return names.size();
}

}  // namespace

LargeSpecInfo detectLargeSpec(std::string_view text, const LargeSpecOverrides& overrides) {
  LargeSpecInfo info;
  auto& t = info.thresholds;
  if (overrides.fileSizeBytes) t.fileSizeBytes = *overrides.fileSizeBytes;
  if (overrides.operationCount) t.operationCount = *overrides.operationCount;
  if (overrides.schemaCount) t.schemaCount = *overrides.schemaCount;
  if (overrides.refCount) t.refCount = *overrides.refCount;
  if (overrides.maxDescriptionLength) t.maxDescriptionLength = *overrides.maxDescriptionLength;
  if (overrides.maxSchemaDepth) t.maxSchemaDepth = *overrides.maxSchemaDepth;
  if (overrides.maxSchemaProperties) t.maxSchemaProperties = *overrides.maxSchemaProperties;

  info.fileSizeBytes = text.size();
  auto keys = countKeys(text);
  info.estimatedOperations = keys.methods;
  info.enabled = info.fileSizeBytes >= t.fileSizeBytes ||
                 info.estimatedOperations >= t.operationCount ||
                 countSchemaNames(text) >= t.schemaCount || keys.refs >= t.refCount;
  return info;
}

std::string formatByteSize(std::size_t bytes) {
  char buffer[64];
  if (bytes < 1024) {
    std::snprintf(buffer, sizeof buffer, "%zu B", bytes);
  } else if (bytes < 1024 * 1024) {
    std::snprintf(buffer, sizeof buffer, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return buffer;
}

SpecIssue largeSpecIssue(const LargeSpecInfo& info) {
  return makeIssue(IssueLevel::Info, "LARGE_SPEC_MODE",
                   "Large Spec Mode enabled (" + formatByteSize(info.fileSizeBytes) +
                       "). Descriptions truncated, schemas simplified for memory efficiency.");
}

std::string cutDescription(const std::string& text, std::size_t maxLength) {
  // Lengths count characters, not bytes, so a cut never splits a UTF-8 sequence. A text no
  // longer in bytes than the limit has no more characters than that either.
  if (text.size() <= maxLength) return text;
  std::size_t characters = 0;
  std::size_t keepBytes = std::string::npos;
  std::size_t keepChars = maxLength >= 3 ? maxLength - 3 : 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (characters == keepChars) keepBytes = pos;
    auto step = platform::decodeUtf8(text, pos);
    pos += step.length == 0 ? 1 : step.length;
    ++characters;
  }
  if (characters <= maxLength) return text;
  return text.substr(0, keepBytes) + "...";
}

}  // namespace vorlent::specs

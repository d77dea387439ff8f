#include "specs/large_spec.h"

#include <cstdio>
#include <set>

#include "platform/utf8.h"

namespace vorlent::specs {
namespace {

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Occurrences of `word` (case ignored) followed by an optional quote, optional white space and
// a colon: a key named `word`, or ending in it.
std::size_t countKeys(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (lowerAscii(text[i + k]) != word[k]) {
        match = false;
        break;
      }
    }
    if (!match) continue;
    std::size_t j = i + word.size();
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
    while (j < text.size() && isSpace(text[j])) ++j;
    if (j < text.size() && text[j] == ':') {
      ++count;
      i += word.size() - 1;
    }
  }
  return count;
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void collectSchemaNames(std::string_view text, std::string_view prefix,
                        std::set<std::string, std::less<>>& names) {
  std::size_t pos = 0;
  while ((pos = text.find(prefix, pos)) != std::string_view::npos) {
    std::size_t start = pos + prefix.size();
    std::size_t end = start;
    while (end < text.size() && isNameChar(text[end])) ++end;
    if (end > start) names.emplace(text.substr(start, end - start));
    pos = end > start ? end : start;
  }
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
  std::size_t refs = countKeys(text, "$ref");
  std::set<std::string, std::less<>> names;
  collectSchemaNames(text, "#/components/schemas/", names);
  collectSchemaNames(text, "#/definitions/", names);
  for (const char* method : {"get", "post", "put", "delete", "patch", "head", "options", "trace"}) {
    info.estimatedOperations += countKeys(text, method);
  }
  info.enabled = info.fileSizeBytes >= t.fileSizeBytes ||
                 info.estimatedOperations >= t.operationCount || names.size() >= t.schemaCount ||
                 refs >= t.refCount;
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
  // Lengths count characters, not bytes, so a cut never splits a UTF-8 sequence.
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

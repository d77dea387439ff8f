#include "specs/spec_parse.h"

#include <string>

#include "model/json_io.h"
#include "platform/text.h"
#include "specs/json_reader.h"
#include "specs/yaml_json.h"

namespace vorlent::specs {
namespace {

constexpr const char* kSyntaxSuggestion =
    "Check for missing colons, incorrect indentation, or unquoted special characters";

IssueLocation locationOf(std::string_view text, std::size_t offset) {
  IssueLocation location{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++location.line;
      location.column = 1;
    } else {
      ++location.column;
    }
  }
  return location;
}

// What a syntax error says about the place where reading stopped.
std::string syntaxMessage(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return "Unexpected end of JSON input";
  char c = text[offset];
  if (c > ' ' && c < 0x7F) return std::string("Unexpected character '") + c + "'";
  return "Unexpected character";
}

struct JsonAttempt {
  bool ok = false;
  Json value;
  std::string message;
  IssueLocation location;
};

JsonAttempt parseJson(std::string_view text, const ParseLimits& limits) {
  JsonAttempt attempt;
  std::size_t failedAt = 0;
  if (auto fast = readJsonFast(text, limits.maxDepth, &failedAt)) {
    attempt.ok = true;
    attempt.value = std::move(*fast);
    return attempt;
  }
  if (auto at = model::json_io::textTooDeepAt(text, limits.maxDepth);
      at != std::string_view::npos) {
    attempt.message = "document nests deeper than " + std::to_string(limits.maxDepth) + " levels";
    attempt.location = locationOf(text, at);
    return attempt;
  }
  // The oddities the direct reader leaves to the library; its errors are not shown, as they
  // speak of its internals, and the direct reader knows where the text went wrong.
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!value.is_discarded()) {
    attempt.ok = true;
    attempt.value = std::move(value);
    return attempt;
  }
  attempt.message = syntaxMessage(text, failedAt);
  attempt.location = locationOf(text, failedAt);
  return attempt;
}

bool startsLikeJson(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[');
}

}  // namespace

ParsedSpec parseSpecText(std::string_view text, const ParseLimits& limits) {
  ParsedSpec result;
  std::string_view trimmed = platform::trim(text);
  if (trimmed.empty()) {
    result.issues.push_back(makeIssue(IssueLevel::Error, "EMPTY_CONTENT", "Content is empty"));
    return result;
  }
  std::string message;
  IssueLocation location{1, 1};
  bool haveLocation = false;
  if (startsLikeJson(trimmed)) {
    auto attempt = parseJson(trimmed, limits);
    if (attempt.ok) {
      result.valid = true;
      result.data = std::move(attempt.value);
      return result;
    }
    message = attempt.message;
    location = attempt.location;
    haveLocation = true;
  } else {
    auto yaml = yamlToJson(trimmed, false, limits.maxDepth, limits.maxNodes);
    if (yaml.ok) {
      result.valid = true;
      result.data = std::move(yaml.value);
      return result;
    }
    message = yaml.error.message;
    if (yaml.error.location) {
      location = *yaml.error.location;
      haveLocation = true;
    }
  }
  auto issue = makeIssue(IssueLevel::Error, "INVALID_YAML", "Syntax error: " + message,
                         std::nullopt, kSyntaxSuggestion);
  if (haveLocation) issue.location = location;
  result.issues.push_back(std::move(issue));
  return result;
}

LooseParse parseJsonOrYaml(std::string_view text, bool strictYaml, const ParseLimits& limits) {
  LooseParse result;
  std::string_view trimmed = platform::trim(text);
  auto json = parseJson(trimmed, limits);
  if (json.ok) {
    result.ok = true;
    result.data = std::move(json.value);
    return result;
  }
  auto yaml = yamlToJson(trimmed, strictYaml, limits.maxDepth, limits.maxNodes);
  if (yaml.ok) {
    result.ok = true;
    result.data = std::move(yaml.value);
    return result;
  }
  result.error = yaml.error.message;
  return result;
}

}  // namespace vorlent::specs

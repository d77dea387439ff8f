#include "specs/spec_parse.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "io/json_view.h"
#include "io/yaml_text.h"
#include "model/json_io.h"
#include "platform/text.h"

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

bool isNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether `token` is a JSON number by the grammar, and one too big for a double.
bool overflowsDouble(std::string_view token) {
  std::size_t i = token.starts_with('-') ? 1 : 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i - from;
  };
  const std::size_t whole = i < token.size() && token[i] == '0' ? (++i, 1) : digits();
  if (whole == 0) return false;
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != token.size()) return false;
  return std::isinf(std::strtod(std::string(token).c_str(), nullptr));
}

// The library refuses numbers past a double's range (`1e400`) although the text is valid JSON;
// the YAML reader takes the nearest double, and a document must not change its meaning with
// its syntax. Such numbers are read from a copy in which each is written as a zero of the same
// length, so positions of later faults stay those of the text, and set to their infinity as
// they come back, known by their place among the text's numbers.
struct HugeNumbers {
  std::string text;                              // the copy; empty when there are none
  std::vector<std::pair<std::size_t, bool>> at;  // number's place, whether negative
};

HugeNumbers findHugeNumbers(std::string_view text) {
  HugeNumbers found;
  std::size_t place = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (!(c == '-' || (c >= '0' && c <= '9'))) continue;
    std::size_t end = i;
    while (end < text.size() && isNumberByte(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    if (overflowsDouble(token)) {
      if (found.text.empty()) found.text = std::string(text);
      const bool negative = token.front() == '-';
      const std::size_t sign = negative ? 1 : 0;
      found.text.replace(i + sign, token.size() - sign,
                         "0." + std::string(token.size() - sign - 2, '0'));
      found.at.emplace_back(place, negative);
    }
    ++place;
    i = end - 1;
  }
  return found;
}

// Reading stops at the depth bound before any parser builds a thing.
std::size_t tooDeepAt(std::string_view text, const ParseLimits& limits) {
  return model::json_io::textTooDeepAt(text, limits.maxDepth);
}

JsonAttempt parseJson(std::string_view text, const ParseLimits& limits) {
  JsonAttempt attempt;
  if (auto at = tooDeepAt(text, limits); at != std::string_view::npos) {
    attempt.message = "document nests deeper than " + std::to_string(limits.maxDepth) + " levels";
    attempt.location = locationOf(text, at);
    return attempt;
  }
  // Big documents are read without a tree of one allocation per value first.
  if (auto fast = io::FastJsonDocument::parse(text, limits.maxDepth, 0)) {
    attempt.ok = true;
    attempt.value = fast->root().toJson();
    return attempt;
  }
  const HugeNumbers huge = findHugeNumbers(text);
  const std::string_view read = huge.at.empty() ? text : std::string_view(huge.text);
  Json::parser_callback_t restore = nullptr;
  if (!huge.at.empty()) {
    restore = [&huge, place = std::size_t{0}, next = std::size_t{0}](
                  int /*depth*/, Json::parse_event_t event, Json& parsed) mutable {
      if (event != Json::parse_event_t::value || !parsed.is_number()) return true;
      if (next < huge.at.size() && huge.at[next].first == place) {
        parsed = huge.at[next].second ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity();
        ++next;
      }
      ++place;
      return true;
    };
  }
  // The library's errors are not shown, as they speak of its internals; the place where it
  // stopped is.
  try {
    attempt.value = Json::parse(read.begin(), read.end(), restore);
    attempt.ok = true;
  } catch (const Json::parse_error& error) {
    const std::size_t failedAt = error.byte > 0 ? error.byte - 1 : 0;
    attempt.message = syntaxMessage(text, failedAt);
    attempt.location = locationOf(text, failedAt);
  } catch (const std::exception&) {
    attempt.message = syntaxMessage(text, text.size());
    attempt.location = locationOf(text, text.size());
  }
  return attempt;
}

io::YamlOptions yamlOptions(bool rejectDuplicateKeys, const ParseLimits& limits) {
  io::YamlOptions options;
  options.rejectDuplicateKeys = rejectDuplicateKeys;
  options.maxDepth = limits.maxDepth;
  options.maxNodes = limits.maxNodes;
  return options;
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
    auto yaml = io::readYaml(trimmed, yamlOptions(false, limits));
    if (yaml.ok) {
      result.valid = true;
      result.data = std::move(yaml.value);
      return result;
    }
    message = yaml.error;
    if (yaml.line && yaml.column) {
      location = IssueLocation{*yaml.line, *yaml.column};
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
  auto yaml = io::readYaml(trimmed, yamlOptions(strictYaml, limits));
  if (yaml.ok) {
    result.ok = true;
    result.data = std::move(yaml.value);
    return result;
  }
  result.error = yaml.error;
  return result;
}

std::unique_ptr<io::FastJsonDocument> readFastJson(std::string_view text,
                                                   const ParseLimits& limits) {
  const std::string_view trimmed = platform::trim(text);
  if (tooDeepAt(trimmed, limits) != std::string_view::npos) return nullptr;
  return io::FastJsonDocument::parse(trimmed, limits.maxDepth, 0);
}

}  // namespace vorlent::specs

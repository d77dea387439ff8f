#pragma once

// The findings of the specification pipeline: every check collects these instead of failing,
// and the caller decides what the document is good for from their levels.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_member.h"
#include "model/json_pointer.h"

namespace vorlent::specs {

using Json = nlohmann::ordered_json;

enum class IssueLevel { Error, Warning, Info };

struct IssueLocation {
  std::int64_t line = 0;
  std::int64_t column = 0;

  bool operator==(const IssueLocation&) const = default;
};

struct SpecIssue {
  IssueLevel level = IssueLevel::Error;
  std::string code;
  std::string message;
  std::optional<std::string> path;  // JSON pointer into the document
  std::optional<std::string> suggestion;
  std::optional<IssueLocation> location;
  std::vector<std::string> affectedOperations;  // "METHOD /path"; left out of JSON when empty

  bool operator==(const SpecIssue&) const = default;
};

using Issues = std::vector<SpecIssue>;

std::string_view levelName(IssueLevel level);

// NOLINTNEXTLINE(readability-identifier-naming): the JSON library looks this up by name
void to_json(Json& json, const SpecIssue& issue);

SpecIssue makeIssue(IssueLevel level, std::string code, std::string message,
                    std::optional<std::string> path = std::nullopt,
                    std::optional<std::string> suggestion = std::nullopt);

bool hasLevel(const Issues& issues, IssueLevel level);

using model::escapePointerSegment;
using model::unescapePointerSegment;

// A value as a script would turn it into text: strings as they are, whole numbers without a
// fraction, booleans and null by name, containers as compact JSON.
std::string valueText(const Json& value);

// Compact JSON that never throws on text that is not valid UTF-8 (YAML can carry such bytes).
std::string dumpJson(const Json& value, int indent = -1);

using model::member;
// The member when it is text.
const std::string* textMember(const Json& object, std::string_view key);
// The member when it is text other than "": a name taken from the document falls back to its
// default when the document gives it empty.
const std::string* filledTextMember(const Json& object, std::string_view key);

}  // namespace vorlent::specs

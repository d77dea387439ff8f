/*
 * Builds findings, writes them as JSON and turns JSON values into plain text. Serialising leaves
 * out the optional parts that are unset, and valueText passes floating-point numbers to numberText
 * and containers to dumpJson. The text lookups copy nothing: their pointers stay good only while
 * the object they were given lives unchanged.
 */
#include "specs/spec_issue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorlent::specs {

std::string_view levelName(IssueLevel level) {
  switch (level) {
    case IssueLevel::Error:
      return "error";
    case IssueLevel::Warning:
      return "warning";
    case IssueLevel::Info:
      return "info";
  }
  // Reached only by a value outside the enum, since the switch returns for each named level.
  return "error";
}

void to_json(Json& json, const SpecIssue& issue) {
  json = Json::object();
  json["level"] = levelName(issue.level);
  json["code"] = issue.code;
  json["message"] = issue.message;
  if (issue.path) json["path"] = *issue.path;
  if (issue.suggestion) json["suggestion"] = *issue.suggestion;
  if (issue.location) {
    json["location"] = Json{{"line", issue.location->line}, {"column", issue.location->column}};
  }
  if (!issue.affectedOperations.empty()) json["affectedOperations"] = issue.affectedOperations;
}

SpecIssue makeIssue(IssueLevel level, std::string code, std::string message,
                    std::optional<std::string> path, std::optional<std::string> suggestion) {
  SpecIssue issue;
  issue.level = level;
  issue.code = std::move(code);
  issue.message = std::move(message);
  issue.path = std::move(path);
  issue.suggestion = std::move(suggestion);
  return issue;
}

bool hasLevel(const Issues& issues, IssueLevel level) {
  for (const auto& issue : issues) {
    if (issue.level == level) return true;
  }
  return false;
}

namespace {

std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Whole numbers below 1e21 print in full, so 1e20 gives 100000000000000000000. That is at most
  // 21 digits and a sign, which fits the buffer.
  if (value == std::floor(value) && std::fabs(value) < 1e21) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    // A negative zero prints as "-0" and loses its sign here.
    return std::string(buffer) == "-0" ? "0" : buffer;
  }
  // Shortest text that reads back as the same number, as scripts print it.
  char buffer[32];
  // 0.5 stops at precision 1, while 0.30000000000000004 needs all 17. Seventeen significant digits
  // identify any double, so the last round reads back exactly even without the break.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

}  // namespace

std::string valueText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::null:
      return "null";
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return numberText(value.get<double>());
    default:
      return dumpJson(value);
  }
}

std::string dumpJson(const Json& value, int indent) {
  // The replace handler swaps invalid bytes for U+FFFD, where the library's default handler would
  // throw.
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

const std::string* textMember(const Json& object, std::string_view key) {
  const auto* value = member(object, key);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

const std::string* filledTextMember(const Json& object, std::string_view key) {
  const auto* text = textMember(object, key);
  return text != nullptr && !text->empty() ? text : nullptr;
}

}  // namespace vorlent::specs

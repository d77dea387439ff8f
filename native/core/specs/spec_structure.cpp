/*
 * Checks the top-level shape of a document before its parts are looked at more closely. The
 * version is settled first: a document that is not an object, or not OpenAPI 3.x, yields a single
 * error and ends the check. Past that point the findings on `info`, `paths` and `servers` are
 * independent and accumulate, so one run can report several of them. Swagger 2.0 has its own issue
 * code, apart from the one for unknown versions, and comes with a suggestion to convert.
 */
#include "specs/spec_structure.h"

namespace vorlent::specs {
namespace {

constexpr const char* kConvertSuggestion = "Click \"Convert to OpenAPI 3.0\" to auto-convert";

}  // namespace

Issues validateSpecStructure(const Json& document) {
  Issues issues;
  if (!document.is_object()) {
    issues.push_back(
        makeIssue(IssueLevel::Error, "NOT_OBJECT", "OpenAPI spec must be a YAML/JSON object"));
    return issues;
  }
  // The `swagger` field is consulted just when `openapi` is absent, so a document with both is
  // judged by `openapi`.
  const auto* openapi = member(document, "openapi");
  if (openapi == nullptr) {
    const auto* swagger = member(document, "swagger");
    if (swagger != nullptr && valueText(*swagger) == "2.0") {
      issues.push_back(
          makeIssue(IssueLevel::Error, "SWAGGER_2_DETECTED",
                    "This is a Swagger 2.0 specification. It can be converted to OpenAPI 3.0.",
                    std::nullopt, kConvertSuggestion));
    } else {
      issues.push_back(makeIssue(
          IssueLevel::Error, "MISSING_OPENAPI_FIELD",
          "Missing 'openapi' field. Is this an OpenAPI 3.x specification?", std::nullopt,
          "Add 'openapi: \"3.1.0\"' at the top of your spec, or check if this is a Swagger 2.0 "
          "file."));
    }
    return issues;
  }
  std::string version = valueText(*openapi);
  // Catches a Swagger version number written in the `openapi` field, which would otherwise be
  // reported as an unknown version.
  if (version.starts_with("2.") || version == "2.0") {
    issues.push_back(makeIssue(
        IssueLevel::Error, "SWAGGER_2_DETECTED",
        "This appears to be a Swagger 2.0 specification. It can be converted to OpenAPI 3.0.",
        std::nullopt, kConvertSuggestion));
    return issues;
  }
  // The dot is part of the test: `3.1.0` passes, while `3` and `30.1` are refused.
  if (!version.starts_with("3.")) {
    issues.push_back(
        makeIssue(IssueLevel::Error, "UNSUPPORTED_VERSION", "Unknown OpenAPI version: " + version));
    return issues;
  }
  // A warning without a return: 3.0 documents go through the same checks below as later ones.
  if (version.starts_with("3.0")) {
    issues.push_back(makeIssue(IssueLevel::Warning, "UNSUPPORTED_VERSION",
                               "OpenAPI " + version + " supported, but 3.1.x recommended",
                               std::nullopt,
                               "Consider upgrading to OpenAPI 3.1.0 for full JSON Schema support"));
  }
  const auto* info = member(document, "info");
  // A missing or malformed `info` gives one error; its fields are examined once it is known to be
  // an object, so the same gap is not reported three times.
  if (info == nullptr || !info->is_object()) {
    issues.push_back(
        makeIssue(IssueLevel::Error, "MISSING_INFO", "Missing required 'info' section"));
  } else {
    if (member(*info, "title") == nullptr) {
      issues.push_back(makeIssue(IssueLevel::Error, "MISSING_INFO",
                                 "Missing required 'info.title' field", "/info/title"));
    }
    if (member(*info, "version") == nullptr) {
      issues.push_back(makeIssue(IssueLevel::Error, "MISSING_INFO",
                                 "Missing required 'info.version' field", "/info/version"));
    }
  }
  const auto* paths = member(document, "paths");
  // The three cases exclude each other. An absent or malformed `paths` is an error, while an empty
  // object is well formed and gets a warning.
  if (paths == nullptr) {
    issues.push_back(
        makeIssue(IssueLevel::Error, "MISSING_PATHS", "Missing required 'paths' section"));
  } else if (!paths->is_object()) {
    issues.push_back(makeIssue(IssueLevel::Error, "MISSING_PATHS", "'paths' must be an object"));
  } else if (paths->empty()) {
    issues.push_back(makeIssue(IssueLevel::Warning, "EMPTY_PATHS", "No paths defined in spec",
                               std::nullopt,
                               "Add at least one path with operations to import endpoints"));
  }
  const auto* servers = member(document, "servers");
  // Absent, malformed and empty lists are treated alike and bring a warning, because requests can
  // still be built with a base URL variable.
  if (servers == nullptr || !servers->is_array() || servers->empty()) {
    issues.push_back(makeIssue(IssueLevel::Warning, "MISSING_SERVERS", "No servers defined in spec",
                               std::nullopt,
                               "A {{baseUrl}} variable will be required when rendering requests"));
  }
  return issues;
}

}  // namespace vorlent::specs

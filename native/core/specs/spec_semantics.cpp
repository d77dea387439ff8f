/*
 * Checks a resolved document for mistakes that its shape alone does not show, and collects them as
 * issues instead of stopping at the first. The walk goes through `paths` item by item and
 * operation by operation; helpers pull the names out of a path template, look for their
 * declarations and compare security requirements with the declared schemes. Findings carry a
 * pointer to their place, and those about an operation's content also its label, such as `GET
 * /pets`. No `$ref` is followed here, so references have to be expanded beforehand.
 */
#include "specs/spec_semantics.h"

#include <string>
#include <vector>

#include "platform/text.h"

namespace vorlent::specs {
namespace {

// Keys of a path item that do not hold operations. Without this test a `parameters` list would be
// reported as an unknown HTTP method.
bool isPathItemMetaKey(std::string_view key) {
  return key == "$ref" || key == "summary" || key == "description" || key == "servers" ||
         key == "parameters";
}

// The names inside `{...}` of a path template, in order.
std::vector<std::string> templateNames(std::string_view path) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  // An unclosed brace ends the scan and an empty pair gives no name: `/a/{id}/{}/{x` yields just
  // `id`.
  while ((pos = path.find('{', pos)) != std::string_view::npos) {
    auto close = path.find('}', pos + 1);
    if (close == std::string_view::npos) break;
    if (close > pos + 1) names.emplace_back(path.substr(pos + 1, close - pos - 1));
    pos = close + 1;
  }
  return names;
}

// An entry counts when both `in` and `name` are text and match exactly, so a `query` parameter of
// the same name does not satisfy the template. A missing list declares nothing.
bool declaresPathParam(const Json* parameters, const std::string& name) {
  if (parameters == nullptr || !parameters->is_array()) return false;
  for (const auto& parameter : *parameters) {
    const auto* in = textMember(parameter, "in");
    const auto* paramName = textMember(parameter, "name");
    if (in != nullptr && paramName != nullptr && *in == "path" && *paramName == name) return true;
  }
  return false;
}

// Reports the names in a requirement list that have no declared scheme. With `schemes` null each
// name is reported, while an empty requirement object names nothing and passes. The label is given
// for an operation's own list and left out for the document's.
void checkSecurity(const Json& security, const Json* schemes, const std::string& basePath,
                   const std::optional<std::string>& label, Issues& issues) {
  if (!security.is_array()) return;
  for (std::size_t index = 0; index < security.size(); ++index) {
    const auto& requirement = security[index];
    if (!requirement.is_object()) continue;
    for (const auto& [name, scopes] : requirement.items()) {
      (void)scopes;
      if (schemes != nullptr && schemes->is_object() && schemes->contains(name)) continue;
      auto issue =
          makeIssue(IssueLevel::Error, "UNDEFINED_SECURITY_SCHEME",
                    "Security scheme '" + name + "' is not defined in components/securitySchemes",
                    basePath + "/" + std::to_string(index),
                    "Add \"" + name + "\" to components.securitySchemes");
      if (label) issue.affectedOperations.push_back(*label);
      issues.push_back(std::move(issue));
    }
  }
}

}  // namespace

// The comparison is exact, so callers lower the key first; `GET` as written would not match.
bool isPathItemMethod(std::string_view lowerKey) {
  for (const char* method : kPathItemMethods) {
    if (lowerKey == method) return true;
  }
  return false;
}

Issues validateSpecSemantics(const Json& resolved) {
  Issues issues;
  const auto* paths = member(resolved, "paths");
  // Without a `paths` object there is nothing to walk, and the result is empty even if the
  // document has a top-level `security`. The structural check is what reports the missing section.
  if (paths == nullptr || !paths->is_object()) return issues;
  const Json* schemes = nullptr;
  if (const auto* components = member(resolved, "components")) {
    schemes = member(*components, "securitySchemes");
  }
  for (const auto& [path, item] : paths->items()) {
    // The whole path is one segment of the pointer, so its own slashes have to be escaped or they
    // would read as further levels.
    std::string itemPointer = "/paths/" + escapePointerSegment(path);
    if (!path.starts_with("/")) {
      issues.push_back(makeIssue(IssueLevel::Error, "INVALID_PATH_FORMAT",
                                 "Path must start with /: " + path, itemPointer,
                                 "Change to \"/" + path + "\""));
      continue;
    }
    if (!item.is_object()) {
      issues.push_back(makeIssue(IssueLevel::Error, "INVALID_PATH_FORMAT",
                                 "Path item must be an object: " + path, itemPointer));
      continue;
    }
    const auto* itemParameters = member(item, "parameters");
    for (const auto& [key, operation] : item.items()) {
      if (isPathItemMetaKey(key)) continue;
      std::string opPointer = itemPointer + "/" + escapePointerSegment(key);
      if (!isPathItemMethod(platform::toLowerAscii(key))) {
        issues.push_back(makeIssue(IssueLevel::Warning, "INVALID_METHOD",
                                   "Unknown HTTP method: " + key, opPointer));
        continue;
      }
      if (!operation.is_object()) continue;
      std::string label = platform::toUpperAscii(key) + " " + path;
      // Captures the pointer and label of the current operation by reference, so it must not
      // outlive this turn of the loop.
      auto add = [&](IssueLevel level, const char* code, std::string message,
                     std::optional<std::string> suggestion = std::nullopt) {
        auto issue = makeIssue(level, code, std::move(message), opPointer, std::move(suggestion));
        issue.affectedOperations.push_back(label);
        issues.push_back(std::move(issue));
      };
      const auto* responses = member(operation, "responses");
      if (responses == nullptr || !responses->is_object()) {
        add(IssueLevel::Error, "MISSING_RESPONSES", "Operation missing 'responses': " + label);
      }
      if (member(operation, "operationId") == nullptr) {
        add(IssueLevel::Info, "MISSING_OPERATION_ID", "No operationId for " + label);
      }
      if (member(operation, "summary") == nullptr && member(operation, "description") == nullptr) {
        add(IssueLevel::Info, "MISSING_SUMMARY", "No summary/description for " + label);
      }
      if (const auto* deprecated = member(operation, "deprecated");
          deprecated != nullptr && deprecated->is_boolean() && deprecated->get<bool>()) {
        add(IssueLevel::Info, "DEPRECATED_OPERATION", "Deprecated: " + label);
      }
      const auto* opParameters = member(operation, "parameters");
      // A template name may be declared by the operation or by the path item, whose parameters are
      // shared by its operations. For `/pets/{id}` one declaration of `id` in either list is
      // enough.
      for (const auto& name : templateNames(path)) {
        if (declaresPathParam(opParameters, name) || declaresPathParam(itemParameters, name)) {
          continue;
        }
        add(IssueLevel::Error, "MISSING_PARAM_DEFINITION",
            "Path parameter {" + name + "} not defined for " + label,
            "Add a parameter with name: \"" + name + "\" and in: \"path\"");
      }
      if (const auto* security = member(operation, "security")) {
        checkSecurity(*security, schemes, opPointer, label, issues);
      }
    }
  }
  if (const auto* security = member(resolved, "security")) {
    checkSecurity(*security, schemes, "/security", std::nullopt, issues);
  }
  return issues;
}

}  // namespace vorlent::specs

#include "specs/spec_refs.h"

#include <charconv>
#include <string>
#include <vector>

namespace vorlent::specs {
namespace {

class Resolver {
 public:
  Resolver(const Json& root, const RefOptions& options) : root_(root), options_(options) {}

  Json walk(const Json& node, const std::string& path, int depth, std::size_t nesting) {
    if (depth > options_.maxDepth) {
      issues.push_back(makeIssue(IssueLevel::Error, "CIRCULAR_REF",
                                 "Max $ref resolution depth (" + std::to_string(options_.maxDepth) +
                                     ") exceeded at " + path,
                                 path, "Check for deeply nested or circular references"));
      return node;
    }
    ++nodes_;
    if (node.is_array()) {
      Json out = Json::array();
      for (std::size_t i = 0; i < node.size(); ++i) {
        out.push_back(walk(node[i], path + "/" + std::to_string(i), depth, nesting + 1));
      }
      return out;
    }
    if (!node.is_object()) return node;
    if (const auto* ref = textMember(node, "$ref")) {
      if (options_.skipSchemaResolution &&
          (path.starts_with("/components/schemas") || path.find("/schema") != std::string::npos)) {
        return node;
      }
      return resolve(*ref, path, depth, nesting);
    }
    if (options_.skipSchemaResolution && path == "/components/schemas") return node;
    Json out = Json::object();
    for (const auto& [key, value] : node.items()) {
      out[key] = walk(value, path + "/" + escapePointerSegment(key), depth, nesting + 1);
    }
    return out;
  }

  Issues issues;

 private:
  static Json marker(const char* kind, const std::string& ref) { return Json{{kind, ref}}; }

  Json unresolved(const std::string& ref) { return marker("$unresolved", ref); }

  bool overBudget(const std::string& path, std::size_t nesting) {
    if (limitHit_) return true;
    if (nodes_ > options_.maxExpandedNodes) {
      limitHit_ = true;
      issues.push_back(makeIssue(
          IssueLevel::Error, "EXPANSION_LIMIT",
          "Resolved document exceeds " + std::to_string(options_.maxExpandedNodes) +
              " nodes; further $ref expansions were left unresolved (first at " + path + ")",
          path, "Check for parts that are referred to many times over, or split the spec"));
      return true;
    }
    if (nesting > options_.maxNesting) {
      limitHit_ = true;
      issues.push_back(makeIssue(
          IssueLevel::Error, "EXPANSION_LIMIT",
          "Resolved document nests deeper than " + std::to_string(options_.maxNesting) +
              " levels; further $ref expansions were left unresolved (first at " + path + ")",
          path, "Check for deeply nested references"));
      return true;
    }
    return false;
  }

  Json resolve(const std::string& ref, const std::string& path, int depth, std::size_t nesting) {
    for (const auto& active : chain_) {
      if (active == ref) {
        issues.push_back(makeIssue(IssueLevel::Warning, "CIRCULAR_REF",
                                   "Circular reference detected: " + ref, path));
        return marker("$circularRef", ref);
      }
    }
    if (ref.starts_with("#")) {
      if (!ref.starts_with("#/")) {
        issues.push_back(makeIssue(IssueLevel::Error, "INVALID_REF_FORMAT",
                                   "Invalid JSON pointer: " + ref, path));
        return unresolved(ref);
      }
      const Json* target = followLocalPointer(root_, ref);
      if (target == nullptr) {
        issues.push_back(makeIssue(IssueLevel::Error, "UNRESOLVED_REF",
                                   "Cannot resolve ref: " + ref, path,
                                   "Check that the path \"" + ref + "\" exists in your spec"));
        return unresolved(ref);
      }
      if (overBudget(path, nesting)) return unresolved(ref);
      chain_.push_back(ref);
      Json out = walk(*target, path, depth + 1, nesting);
      chain_.pop_back();
      return out;
    }
    if (ref.starts_with("./") || ref.starts_with("../")) {
      if (options_.baseUri) {
        issues.push_back(makeIssue(IssueLevel::Warning, "UNRESOLVED_REF",
                                   "External file refs not yet supported: " + ref, path,
                                   "Inline the referenced content or use a bundled spec"));
      } else {
        issues.push_back(makeIssue(IssueLevel::Error, "UNRESOLVED_REF",
                                   "Cannot resolve relative ref without base URI: " + ref, path,
                                   "Provide a base directory when importing from a file"));
      }
      return unresolved(ref);
    }
    if (ref.starts_with("http://") || ref.starts_with("https://")) {
      if (options_.allowRemote) {
        issues.push_back(makeIssue(IssueLevel::Warning, "UNRESOLVED_REF",
                                   "Remote ref fetching not implemented: " + ref, path));
      } else {
        issues.push_back(makeIssue(
            IssueLevel::Error, "UNRESOLVED_REF", "Remote ref not allowed: " + ref, path,
            "Remote refs are disabled by default. Use a local copy of the referenced schema."));
      }
      return unresolved(ref);
    }
    issues.push_back(makeIssue(IssueLevel::Error, "INVALID_REF_FORMAT",
                               "Invalid $ref format: " + ref, path,
                               "Use \"#/path/to/component\" for local refs"));
    return unresolved(ref);
  }

  const Json& root_;
  const RefOptions& options_;
  std::vector<std::string> chain_;
  std::size_t nodes_ = 0;
  bool limitHit_ = false;
};

}  // namespace

const Json* followLocalPointer(const Json& root, std::string_view ref) {
  if (!ref.starts_with("#/")) return nullptr;
  std::string_view rest = ref.substr(2);
  const Json* current = &root;
  while (true) {
    auto slash = rest.find('/');
    std::string segment = unescapePointerSegment(rest.substr(0, slash));
    if (current->is_array()) {
      std::size_t index = 0;
      auto [end, error] =
          std::from_chars(segment.data(), segment.data() + segment.size(), index, 10);
      if (segment.empty() || error != std::errc() || end != segment.data() + segment.size() ||
          index >= current->size()) {
        return nullptr;
      }
      current = &(*current)[index];
    } else if (current->is_object()) {
      auto it = current->find(segment);
      if (it == current->end()) return nullptr;
      current = &*it;
    } else {
      return nullptr;
    }
    if (slash == std::string_view::npos) return current;
    rest = rest.substr(slash + 1);
  }
}

ResolvedSpec resolveSpecRefs(const Json& document, const RefOptions& options) {
  Resolver resolver(document, options);
  ResolvedSpec result;
  result.resolved = resolver.walk(document, "", 0, 0);
  result.issues = std::move(resolver.issues);
  return result;
}

}  // namespace vorlent::specs

#include "specs/spec_refs.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/json_view.h"

namespace vorlent::specs {
namespace {

using io::FastNode;

// The few reads the resolver makes of a document, for the general reader's tree and for a
// document of the fast reader. The fast reader's objects hold distinct keys, so the first
// match is the only one.
bool isArray(const Json& node) {
  return node.is_array();
}
bool isArray(FastNode node) {
  return node.isArray();
}
bool isObject(const Json& node) {
  return node.is_object();
}
bool isObject(FastNode node) {
  return node.isObject();
}

std::optional<std::string_view> refOf(const Json& node) {
  if (const auto* ref = textMember(node, "$ref")) return *ref;
  return std::nullopt;
}
std::optional<std::string_view> refOf(FastNode node) {
  auto ref = node.member("$ref");
  if (!ref || !ref->isString()) return std::nullopt;
  return ref->text();
}

std::size_t sizeOf(const Json& node) {
  return node.size();
}
std::size_t sizeOf(FastNode node) {
  return node.size();
}

template <class Visit>
void forEachItem(const Json& node, Visit&& visit) {
  for (std::size_t i = 0; i < node.size(); ++i) visit(i, node[i]);
}
template <class Visit>
void forEachItem(FastNode node, Visit&& visit) {
  std::size_t i = 0;
  node.forEachElement([&](FastNode item) { visit(i++, item); });
}

template <class Visit>
void forEachMember(const Json& node, Visit&& visit) {
  for (const auto& [key, value] : node.items()) visit(std::string_view(key), value);
}
template <class Visit>
void forEachMember(FastNode node, Visit&& visit) {
  node.forEachMember(visit);
}

Json copyOf(const Json& node) {
  return node;
}
Json copyOf(FastNode node) {
  return node.toJson();
}

// A member that is neither an object nor an array, copied; nullopt otherwise.
std::optional<Json> scalarMember(const Json& node, std::string_view key) {
  const auto* value = member(node, key);
  if (value == nullptr || value->is_structured()) return std::nullopt;
  return *value;
}
std::optional<Json> scalarMember(FastNode node, std::string_view key) {
  auto value = node.member(key);
  if (!value || value->isObject() || value->isArray()) return std::nullopt;
  return value->toJson();
}

// The array index a pointer segment names, if it names one.
std::optional<std::size_t> indexOf(const std::string& segment) {
  std::size_t index = 0;
  auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), index, 10);
  if (segment.empty() || error != std::errc() || end != segment.data() + segment.size()) {
    return std::nullopt;
  }
  return index;
}

// One step of a pointer, in the general reader's tree and in a document of the fast reader.
std::optional<const Json*> childOf(const Json* node, const std::string& segment) {
  if (node->is_array()) {
    auto index = indexOf(segment);
    if (!index || *index >= node->size()) return std::nullopt;
    return &(*node)[*index];
  }
  if (node->is_object()) {
    auto it = node->find(segment);
    if (it == node->end()) return std::nullopt;
    return &*it;
  }
  return std::nullopt;
}
std::optional<FastNode> childOf(FastNode node, const std::string& segment) {
  if (node.isArray()) {
    auto index = indexOf(segment);
    if (!index) return std::nullopt;
    return node.element(*index);
  }
  return node.member(segment);
}

// Follows a local `#/...` pointer from `root`, a tree node's address or a fast reader's node.
template <class Cursor>
std::optional<Cursor> followSegments(Cursor root, std::string_view ref) {
  if (!ref.starts_with("#/")) return std::nullopt;
  std::string_view rest = ref.substr(2);
  Cursor current = root;
  while (true) {
    auto slash = rest.find('/');
    auto next = childOf(current, unescapePointerSegment(rest.substr(0, slash)));
    if (!next) return std::nullopt;
    current = *next;
    if (slash == std::string_view::npos) return current;
    rest = rest.substr(slash + 1);
  }
}

const Json* followPointer(const Json& root, std::string_view ref) {
  return followLocalPointer(root, ref);
}
std::optional<FastNode> followPointer(FastNode root, std::string_view ref) {
  return followSegments(root, ref);
}

// `Node` is `Json` (read from the general reader's tree) or a node of the fast reader.
template <class Node>
class Resolver {
 public:
  Resolver(const Node& root, const RefOptions& options) : root_(root), options_(options) {}

  // Finds every reference the document itself holds and notes its expansion in `replacements`
  // without changing anything yet: expansions copy their targets from the untouched document.
  // Visits nodes, counts them and reports issues exactly as `expand` would over the whole tree.
  void scan(Json& node, int depth, std::size_t nesting) {
    if (depth > options_.maxDepth) {
      depthExceeded();
      return;
    }
    ++nodes_;
    if (node.is_array()) {
      for (std::size_t i = 0; i < node.size(); ++i) {
        PathSegment segment(*this, i);
        scan(node[i], depth, nesting + 1);
      }
      return;
    }
    if (!node.is_object()) return;
    if (const auto* ref = textMember(node, "$ref")) {
      if (skipsRefHere()) return;
      Json expansion = resolve(std::string(*ref), depth, nesting);
      if (unread_ == 0) replacements.emplace_back(&node, std::move(expansion));
      return;
    }
    if (skipsObjectHere()) return;
    for (auto& [key, value] : node.items()) {
      PathSegment segment(*this, key);
      scan(value, depth, nesting + 1);
    }
  }

  // A copy of `node` with its references expanded; in a part nobody reads, only the walk
  // happens and the result is null.
  Json expand(const Node& node, int depth, std::size_t nesting) {
    if (depth > options_.maxDepth) {
      depthExceeded();
      return kept(node);
    }
    ++nodes_;
    // In a part nobody reads nothing is built: the walk only counts and reports.
    const bool build = unread_ == 0;
    if (isArray(node)) {
      Json out = build ? Json::array() : Json();
      if (build) out.get_ptr<Json::array_t*>()->reserve(sizeOf(node));
      forEachItem(node, [&](std::size_t i, const Node& value) {
        PathSegment segment(*this, i);
        Json item = expand(value, depth, nesting + 1);
        if (unread_ == 0) out.get_ptr<Json::array_t*>()->push_back(std::move(item));
      });
      return out;
    }
    if (!isObject(node)) return kept(node);
    if (auto ref = refOf(node)) {
      if (skipsRefHere()) return kept(node);
      return resolve(std::string(*ref), depth, nesting);
    }
    if (skipsObjectHere()) return kept(node);
    Json out = build ? Json::object() : Json();
    // Keys of a parsed object are distinct already, so members go straight to the end.
    if (build) out.get_ptr<Json::object_t*>()->reserve(sizeOf(node));
    forEachMember(node, [&](std::string_view key, const Node& value) {
      PathSegment segment(*this, key);
      Json member = expand(value, depth, nesting + 1);
      if (unread_ == 0) {
        out.get_ptr<Json::object_t*>()->emplace_back(std::string(key), std::move(member));
      }
    });
    return out;
  }

  Issues issues;
  std::vector<std::pair<Json*, Json>> replacements;

 private:
  // Adds one segment to the JSON pointer of the node being visited for as long as it lives,
  // and notes when that node lies in a part the import never reads. The pointer is spelt out
  // only where an issue needs it.
  class PathSegment {
   public:
    PathSegment(Resolver& resolver, std::size_t index) : resolver_(resolver) {
      resolver_.segments_.push_back({{}, index, false});
      enter();
    }
    PathSegment(Resolver& resolver, std::string_view key) : resolver_(resolver) {
      resolver_.segments_.push_back({key, 0, true});
      schema_ = key.starts_with("schema");
      if (schema_) ++resolver_.schemaSegments_;
      enter();
    }
    PathSegment(const PathSegment&) = delete;
    PathSegment& operator=(const PathSegment&) = delete;
    ~PathSegment() {
      if (unread_) --resolver_.unread_;
      if (schema_) --resolver_.schemaSegments_;
      resolver_.segments_.pop_back();
    }

   private:
    void enter() {
      unread_ = resolver_.options_.expandReadPartsOnly && resolver_.unread_ == 0 &&
                resolver_.segments_.size() <= kUnreadDepth && resolver_.unreadHere();
      if (unread_) ++resolver_.unread_;
    }

    Resolver& resolver_;
    bool unread_ = false;
    bool schema_ = false;
  };

  struct Segment {
    std::string_view key;
    std::size_t index = 0;
    bool isKey = false;

    // Key segments only; an index never equals a name.
    bool is(std::string_view name) const { return isKey && key == name; }
  };

  // The JSON pointer of the node being visited.
  std::string path() const {
    std::string out;
    for (const auto& segment : segments_) {
      out += '/';
      if (!segment.isKey) {
        out += std::to_string(segment.index);
      } else if (segment.key.find('~') == std::string_view::npos &&
                 segment.key.find('/') == std::string_view::npos) {
        out += segment.key;
      } else {
        out += escapePointerSegment(segment.key);
      }
    }
    return out;
  }

  // Segments a path needs before `unreadHere` can say yes.
  static constexpr std::size_t kUnreadDepth = 6;

  // Whether the node being visited lies in a part the import never reads: top-level members
  // other than the ones checked and normalised, component sections other than those merged or
  // copied into operations, and, when the import leaves them out, the content of responses.
  bool unreadHere() const {
    const auto& at = segments_;
    auto oneOf = [](const Segment& segment, std::initializer_list<std::string_view> names) {
      for (auto name : names) {
        if (segment.is(name)) return true;
      }
      return false;
    };
    if (at.size() == 1) {
      return !oneOf(at[0],
                    {"openapi", "swagger", "info", "servers", "paths", "components", "security"});
    }
    if (at.size() == 2 && at[0].is("components")) {
      return !oneOf(at[1], {"parameters", "requestBodies", "responses", "securitySchemes"});
    }
    return at.size() == 6 && options_.responseContentUnread && at[0].is("paths") &&
           at[3].is("responses") && at[5].is("content");
  }

  Json kept(const Node& node) const { return unread_ == 0 ? copyOf(node) : Json(); }

  void depthExceeded() {
    std::string at = path();
    issues.push_back(makeIssue(
        IssueLevel::Error, "CIRCULAR_REF",
        "Max $ref resolution depth (" + std::to_string(options_.maxDepth) + ") exceeded at " + at,
        at, "Check for deeply nested or circular references"));
  }

  // Under `/components/schemas` or below any member whose name starts with "schema".
  bool skipsRefHere() const { return options_.skipSchemaResolution && schemaSegments_ > 0; }

  bool skipsObjectHere() const {
    return options_.skipSchemaResolution && segments_.size() == 2 &&
           segments_[0].is("components") && segments_[1].is("schemas");
  }

  static Json marker(const char* kind, const std::string& ref) { return Json{{kind, ref}}; }

  // What stands for an expansion cut by the bound: the target's own type and format, which
  // cost nothing to copy, and the cut reference.
  static Json cut(const Node& target) {
    Json out = Json::object();
    for (const char* key : {"type", "format"}) {
      if (auto value = scalarMember(target, key)) out[key] = std::move(*value);
    }
    out["$ref"] = kCutRef;
    return out;
  }

  Json unresolved(const std::string& ref) { return marker("$unresolved", ref); }

  bool overBudget(std::size_t nesting) {
    if (limitHit_) return true;
    if (nodes_ > options_.maxExpandedNodes) {
      limitHit_ = true;
      std::string at = path();
      issues.push_back(
          makeIssue(IssueLevel::Error, "EXPANSION_LIMIT",
                    "Resolved document exceeds " + std::to_string(options_.maxExpandedNodes) +
                        " nodes; further $ref expansions were cut (first at " + at + ")",
                    at, "Check for parts that are referred to many times over, or split the spec"));
      return true;
    }
    if (nesting > options_.maxNesting) {
      limitHit_ = true;
      std::string at = path();
      issues.push_back(
          makeIssue(IssueLevel::Error, "EXPANSION_LIMIT",
                    "Resolved document nests deeper than " + std::to_string(options_.maxNesting) +
                        " levels; further $ref expansions were cut (first at " + at + ")",
                    at, "Check for deeply nested references"));
      return true;
    }
    return false;
  }

  Json resolve(const std::string& ref, int depth, std::size_t nesting) {
    for (const auto& active : chain_) {
      if (active == ref) {
        issues.push_back(makeIssue(IssueLevel::Warning, "CIRCULAR_REF",
                                   "Circular reference detected: " + ref, path()));
        return marker("$circularRef", ref);
      }
    }
    if (ref.starts_with("#")) {
      if (!ref.starts_with("#/")) {
        issues.push_back(makeIssue(IssueLevel::Error, "INVALID_REF_FORMAT",
                                   "Invalid JSON pointer: " + ref, path()));
        return unresolved(ref);
      }
      auto target = follow(ref);
      if (!target) {
        issues.push_back(makeIssue(IssueLevel::Error, "UNRESOLVED_REF",
                                   "Cannot resolve ref: " + ref, path(),
                                   "Check that the path \"" + ref + "\" exists in your spec"));
        return unresolved(ref);
      }
      if (overBudget(nesting)) return cut(*target);
      chain_.push_back(ref);
      Json out = expand(*target, depth + 1, nesting);
      chain_.pop_back();
      return out;
    }
    if (ref.starts_with("./") || ref.starts_with("../")) {
      if (options_.baseUri) {
        issues.push_back(makeIssue(IssueLevel::Warning, "UNRESOLVED_REF",
                                   "External file refs not yet supported: " + ref, path(),
                                   "Inline the referenced content or use a bundled spec"));
      } else {
        issues.push_back(makeIssue(IssueLevel::Error, "UNRESOLVED_REF",
                                   "Cannot resolve relative ref without base URI: " + ref, path(),
                                   "Provide a base directory when importing from a file"));
      }
      return unresolved(ref);
    }
    if (ref.starts_with("http://") || ref.starts_with("https://")) {
      if (options_.allowRemote) {
        issues.push_back(makeIssue(IssueLevel::Warning, "UNRESOLVED_REF",
                                   "Remote ref fetching not implemented: " + ref, path()));
      } else {
        issues.push_back(makeIssue(
            IssueLevel::Error, "UNRESOLVED_REF", "Remote ref not allowed: " + ref, path(),
            "Remote refs are disabled by default. Use a local copy of the referenced schema."));
      }
      return unresolved(ref);
    }
    issues.push_back(makeIssue(IssueLevel::Error, "INVALID_REF_FORMAT",
                               "Invalid $ref format: " + ref, path(),
                               "Use \"#/path/to/component\" for local refs"));
    return unresolved(ref);
  }

  using Target = decltype(followPointer(std::declval<const Node&>(), std::string_view()));

  // Shared parts are referred to from many places; each pointer is followed once. The document
  // does not change while it is walked, so a target found stays valid.
  Target follow(const std::string& ref) {
    auto [at, added] = followed_.try_emplace(ref);
    if (added) at->second = followPointer(root_, ref);
    return at->second;
  }

  const Node& root_;
  const RefOptions& options_;
  std::unordered_map<std::string, Target> followed_;
  std::vector<std::string> chain_;
  std::vector<Segment> segments_;   // of the node being visited
  std::size_t schemaSegments_ = 0;  // keys among them starting with "schema"
  int unread_ = 0;                  // above zero inside a part nobody reads
  std::size_t nodes_ = 0;
  bool limitHit_ = false;
};

}  // namespace

std::size_t expansionBudget(std::size_t textBytes) {
  return std::max(kMinExpandedNodes, textBytes * kExpandedNodesPerTextByte);
}

const Json* followLocalPointer(const Json& root, std::string_view ref) {
  return followSegments(&root, ref).value_or(nullptr);
}

ResolvedSpec resolveSpecRefs(Json&& document, const RefOptions& options) {
  ResolvedSpec result;
  {
    Resolver<Json> resolver(document, options);
    resolver.scan(document, 0, 0);
    // No reference sits inside another one the scan expanded, so each replacement leaves the
    // places of the others untouched.
    for (auto& [node, expansion] : resolver.replacements) *node = std::move(expansion);
    result.issues = std::move(resolver.issues);
  }
  result.resolved = std::move(document);
  return result;
}

ResolvedSpec resolveSpecRefs(const Json& document, const RefOptions& options) {
  return resolveSpecRefs(Json(document), options);
}

ResolvedSpec resolveFastRefs(const io::FastJsonDocument& document, const RefOptions& options) {
  ResolvedSpec result;
  FastNode root = document.root();
  Resolver<FastNode> resolver(root, options);
  result.resolved = resolver.expand(root, 0, 0);
  result.issues = std::move(resolver.issues);
  return result;
}

}  // namespace vorlent::specs

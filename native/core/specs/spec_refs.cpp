#include "specs/spec_refs.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/run_beside.h"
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
template <class Node>
std::optional<Node> childOf(const Node& node, const std::string& segment) {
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
  return followLocalPointer(root, ref);
}

// The keywords of a schema the import reads; `properties`, `items` and `additionalProperties`
// hold schemas of their own.
constexpr std::string_view kSchemaKeywordsRead[] = {
    "$ref",    "$circularRef", "$unresolved", "type",      "format",  "enum",     "default",
    "minimum", "maximum",      "minLength",   "maxLength", "pattern", "required",
};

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

  // The document's `paths` object expanded in two halves, the second on a thread of its own:
  // what expand(root) would give, or nullopt when the halves cannot be shown to give exactly
  // that (see resolveFastRefs). Only for the fast reader's document.
  std::optional<Json> expandRootInHalves(const Node& root, std::size_t minPaths) {
    if (!isObject(root) || refOf(root)) return std::nullopt;
    auto paths = root.member("paths");
    if (!paths || !paths->isObject() || refOf(*paths) || sizeOf(*paths) < minPaths) {
      return std::nullopt;
    }
    const std::size_t half = sizeOf(*paths) / 2;
    Resolver second(root_, options_);
    auto secondHalf = runBeside(true, [&second, node = *paths, half] {
      return second.expandPathsRange(node, half, std::numeric_limits<std::size_t>::max());
    });

    // The walk expand(root, 0, 0) makes, with the second half of `paths` left to `second`.
    ++nodes_;
    Json out = Json::object();
    out.get_ptr<Json::object_t*>()->reserve(sizeOf(root));
    std::size_t splice = 0;
    forEachMember(root, [&](std::string_view key, const Node& value) {
      PathSegment segment(*this, key);
      Json member;
      if (key == "paths") {
        ++nodes_;
        member = expandMembers(value, 0, half, 2);
        splice = issues.size();
        Json rest = secondHalf.get();
        for (auto& entry : *rest.get_ptr<Json::object_t*>()) {
          member.get_ptr<Json::object_t*>()->push_back(std::move(entry));
        }
      } else {
        member = expand(value, 0, 1);
      }
      if (unread_ == 0) {
        out.get_ptr<Json::object_t*>()->emplace_back(std::string(key), std::move(member));
      }
    });
    if (secondHalf.valid()) secondHalf.wait();
    // Each half counted part of the nodes; when all of them stay within the bound, no check
    // of it could have fired in one walk either. A limit reached makes every later expansion
    // depend on the order of the walk, so then the document is walked again in one piece.
    if (limitHit_ || second.limitHit_ || nodes_ + second.nodes_ > options_.maxExpandedNodes) {
      return std::nullopt;
    }
    issues.insert(issues.begin() + static_cast<std::ptrdiff_t>(splice),
                  std::make_move_iterator(second.issues.begin()),
                  std::make_move_iterator(second.issues.end()));
    return out;
  }

  Issues issues;
  std::vector<std::pair<Json*, Json>> replacements;

 private:
  // Members [from, to) of the document's `paths` object, as expand walks them.
  Json expandPathsRange(const Node& paths, std::size_t from, std::size_t to) {
    PathSegment segment(*this, "paths");
    return expandMembers(paths, from, to, 2);
  }

  // Members [from, to) of an object, expanded as expand(object) expands them.
  Json expandMembers(const Node& object, std::size_t from, std::size_t to, std::size_t nesting) {
    Json out = Json::object();
    out.get_ptr<Json::object_t*>()->reserve(std::min(to, sizeOf(object)) - from);
    std::size_t index = 0;
    forEachMember(object, [&](std::string_view key, const Node& value) {
      const std::size_t at = index++;
      if (at < from || at >= to) return;
      PathSegment segment(*this, key);
      Json member = expand(value, 0, nesting);
      if (unread_ == 0) {
        out.get_ptr<Json::object_t*>()->emplace_back(std::string(key), std::move(member));
      }
    });
    return out;
  }

  // Adds one segment to the JSON pointer of the node being visited for as long as it lives,
  // and notes when that node lies in a part the import never reads. The pointer is spelt out
  // only where an issue needs it.
  class PathSegment {
   public:
    PathSegment(Resolver& resolver, std::size_t index) : resolver_(resolver) {
      resolver_.segments_.push_back({{}, index, false, resolver_.readingOfItem()});
      enter();
    }
    PathSegment(Resolver& resolver, std::string_view key) : resolver_(resolver) {
      resolver_.segments_.push_back({key, 0, true, resolver_.readingOfMember(key)});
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
                resolver_.segments_.back().reading == Reading::Unread;
      if (unread_) ++resolver_.unread_;
    }

    Resolver& resolver_;
    bool unread_ = false;
    bool schema_ = false;
  };

  // What the import reads of the node a segment leads to. The checks and the normaliser read a
  // few members of each kind of object; the rest (extensions, callbacks, links, schema
  // descriptions and compositions, and in large mode the content of responses) is most of what
  // the expansion would build, so it is walked for its references but not built.
  enum class Reading : std::uint8_t {
    Root,
    Whole,  // read as it stands, such as an example: nothing inside is left out
    Unread,
    Paths,
    PathItem,
    Operation,
    Components,
    ParameterList,  // an operation's or path item's `parameters`
    ParameterMap,   // `components/parameters`
    Parameter,
    RequestBodyMap,
    RequestBody,
    Responses,  // an operation's `responses` or `components/responses`
    Response,
    Content,
    MediaType,
    Schema,
    Properties,  // a schema's `properties`: every member is a schema
  };

  struct Segment {
    std::string_view key;
    std::size_t index = 0;
    bool isKey = false;
    Reading reading = Reading::Whole;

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

  Reading parentReading() const {
    return segments_.empty() ? Reading::Root : segments_.back().reading;
  }

  // The reading of an array item about to be added to the path.
  Reading readingOfItem() const {
    const Reading parent = parentReading();
    if (parent == Reading::ParameterList) return Reading::Parameter;
    return parent == Reading::Unread ? Reading::Unread : Reading::Whole;
  }

  // The reading of an object member `key` about to be added to the path.
  Reading readingOfMember(std::string_view key) const {
    auto oneOf = [key](std::initializer_list<std::string_view> names) {
      return std::find(names.begin(), names.end(), key) != names.end();
    };
    auto readIf = [](bool read) { return read ? Reading::Whole : Reading::Unread; };
    switch (parentReading()) {
      case Reading::Whole:
      case Reading::Unread:
        return parentReading();
      case Reading::Root:
        if (key == "paths") return Reading::Paths;
        if (key == "components") return Reading::Components;
        return readIf(oneOf({"openapi", "swagger", "info", "servers", "security"}));
      case Reading::Paths:
        return Reading::PathItem;
      case Reading::PathItem:
        // Every other member stays: the checks warn about names that are no method.
        if (key == "parameters") return Reading::ParameterList;
        return oneOf({"get", "post", "put", "delete", "patch", "head", "options", "trace"})
                   ? Reading::Operation
                   : Reading::Whole;
      case Reading::Operation:
        if (key == "parameters") return Reading::ParameterList;
        if (key == "requestBody") return Reading::RequestBody;
        if (key == "responses") return Reading::Responses;
        return readIf(oneOf({"operationId", "summary", "description", "tags", "deprecated",
                             "externalDocs", "security", "servers"}));
      case Reading::Components:
        if (key == "parameters") return Reading::ParameterMap;
        if (key == "requestBodies") return Reading::RequestBodyMap;
        if (key == "responses") return Reading::Responses;
        return readIf(key == "securitySchemes");
      case Reading::ParameterList:
        return Reading::Whole;
      case Reading::ParameterMap:
        return Reading::Parameter;
      case Reading::Parameter:
        if (key == "schema") return Reading::Schema;
        return readIf(oneOf({"name", "in", "required", "deprecated", "description",
                             "allowEmptyValue", "example", "examples"}));
      case Reading::RequestBodyMap:
        return Reading::RequestBody;
      case Reading::RequestBody:
        if (key == "content") return Reading::Content;
        return readIf(oneOf({"required", "description"}));
      case Reading::Responses:
        return Reading::Response;
      case Reading::Response:
        if (key == "content") {
          return options_.responseContentUnread ? Reading::Unread : Reading::Content;
        }
        return readIf(oneOf({"description", "headers"}));
      case Reading::Content:
        return Reading::MediaType;
      case Reading::MediaType:
        if (key == "schema") return Reading::Schema;
        return readIf(oneOf({"example", "examples"}));
      case Reading::Schema:
        if (key == "properties") return Reading::Properties;
        if (key == "items" || key == "additionalProperties") return Reading::Schema;
        return readIf(std::find(std::begin(kSchemaKeywordsRead), std::end(kSchemaKeywordsRead),
                                key) != std::end(kSchemaKeywordsRead));
      case Reading::Properties:
        return Reading::Schema;
    }
    return Reading::Whole;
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

std::optional<FastNode> followLocalPointer(const FastNode& root, std::string_view ref) {
  return followSegments(root, ref);
}

std::optional<io::JsonNode> followLocalPointer(const io::JsonNode& root, std::string_view ref) {
  return followSegments(root, ref);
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
  // A big document's paths are expanded by two threads; the halves give the same tree and the
  // same issues in the same order as one walk.
  if (options.expandInHalvesFromPaths > 0) {
    Resolver<FastNode> resolver(root, options);
    if (auto resolved = resolver.expandRootInHalves(root, options.expandInHalvesFromPaths)) {
      result.resolved = std::move(*resolved);
      result.issues = std::move(resolver.issues);
      return result;
    }
  }
  Resolver<FastNode> resolver(root, options);
  result.resolved = resolver.expand(root, 0, 0);
  result.issues = std::move(resolver.issues);
  return result;
}

}  // namespace vorlent::specs

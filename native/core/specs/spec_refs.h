#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "specs/spec_issue.h"

namespace vorlent::io {
class FastJsonDocument;
class FastNode;
class JsonNode;
}  // namespace vorlent::io

namespace vorlent::specs {

// The `$ref` text of a part left out: by the reference expansion past its bound, and by the
// index for schemas nested past the large-spec depth.
inline constexpr const char* kCutRef = "__truncated__";

// The node bound of an expanded document: a floor far above what small documents need...
inline constexpr std::size_t kMinExpandedNodes = 50'000;
// ...growing with the text, so that a big document keeps the expansions it needs while a small
// one that refers to its parts many times over stays small.
inline constexpr std::size_t kExpandedNodesPerTextByte = 2;
std::size_t expansionBudget(std::size_t textBytes);

struct RefOptions {
  int maxDepth = 50;
  bool allowRemote = false;
  bool skipSchemaResolution = false;
  std::optional<std::string> baseUri;
  // Every expansion copies its target, so shared parts referred to many times over can blow a
  // small text up into a huge tree. Past these bounds references are cut: each becomes the
  // index's mark of a cut schema (`kCutRef` with the target's own type and format), and one
  // EXPANSION_LIMIT error says so.
  // The pipeline sizes the node bound to its text (`expansionBudget`).
  std::size_t maxExpandedNodes = kMinExpandedNodes;
  std::size_t maxNesting = 400;
  // For a caller that reads only part of the result (the import does): references everywhere
  // are still followed, counted and reported, but expansions are built only where the import
  // reads them, and elsewhere the `$ref` objects stay as they are.
  bool expandReadPartsOnly = false;
  // With the above: the content of operations' responses counts as unread too.
  bool responseContentUnread = false;
  // A document read by the fast reader whose `paths` has at least this many members is
  // expanded by two threads (0: never).
  std::size_t expandInHalvesFromPaths = 0;
};

struct ResolvedSpec {
  Json resolved;
  Issues issues;
};

// Rebuilds the document with internal `$ref`s replaced by copies of their targets. Cycles
// become `{ "$circularRef": ref }`, anything that cannot be followed `{ "$unresolved": ref }`.
// Nothing is ever fetched.
ResolvedSpec resolveSpecRefs(const Json& document, const RefOptions& options = {});
// The same, reusing the document's own tree for the result instead of copying it.
ResolvedSpec resolveSpecRefs(Json&& document, const RefOptions& options = {});

// The same for a document of the fast reader. Parts the import never reads (with
// `expandReadPartsOnly`) are walked and reported on as above, but left out of the result.
ResolvedSpec resolveFastRefs(const io::FastJsonDocument& document, const RefOptions& options = {});

// Follows a local `#/...` pointer from the root; nullptr when it does not lead anywhere.
const Json* followLocalPointer(const Json& root, std::string_view ref);
// The same in the views of both readers; nothing when it does not lead anywhere.
std::optional<io::FastNode> followLocalPointer(const io::FastNode& root, std::string_view ref);
std::optional<io::JsonNode> followLocalPointer(const io::JsonNode& root, std::string_view ref);

}  // namespace vorlent::specs

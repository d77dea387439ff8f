#include "specs/spec_pipeline.h"

#include "common/run_beside.h"
#include "io/json_view.h"
#include "platform/text.h"
#include "specs/spec_semantics.h"
#include "specs/spec_structure.h"

namespace vorlent::specs {
namespace {

// Fewer paths than this are not worth the second thread's start.
constexpr std::size_t kPathsWorthHalves = 64;

void append(Issues& to, Issues&& from) {
  for (auto& issue : from) to.push_back(std::move(issue));
}

SpecOutcome decideOutcome(const Issues& issues, const SpecStats& stats) {
  bool errors = hasLevel(issues, IssueLevel::Error);
  bool warnings = hasLevel(issues, IssueLevel::Warning);
  if (errors && stats.usableOperations == 0) return SpecOutcome::Failed;
  if (stats.usableOperations > 0 && stats.usableOperations < stats.totalOperations) {
    return SpecOutcome::Partial;
  }
  if (stats.totalOperations == 0) return SpecOutcome::OkWithWarnings;
  // Errors that leave operations usable must not read as a clean "ok".
  if (errors || warnings) return SpecOutcome::OkWithWarnings;
  return SpecOutcome::Ok;
}

// What the structure check reads of a document of the fast reader: the top-level members it
// looks at, with `paths` reduced to whether it is an empty object. `root` is an object.
Json structureView(io::FastNode root) {
  Json out = Json::object();
  auto& members = *out.get_ptr<Json::object_t*>();
  root.forEachMember([&members](std::string_view key, io::FastNode value) {
    if (key == "paths" && value.isObject()) {
      Json paths = Json::object();
      if (value.size() > 0) paths[""] = nullptr;
      members.emplace_back("paths", std::move(paths));
    } else if (key == "openapi" || key == "swagger" || key == "info" || key == "servers" ||
               key == "paths") {
      members.emplace_back(std::string(key), value.toJson());
    }
  });
  return out;
}

// A JSON object read by the fast reader, or nothing for any other text.
std::unique_ptr<io::FastJsonDocument> readFast(std::string_view trimmed, std::size_t maxDepth,
                                               std::size_t readableAfter) {
  if (trimmed.empty() || trimmed.front() != '{') return nullptr;
  auto document = io::FastJsonDocument::parse(trimmed, maxDepth, readableAfter);
  if (document && !document->root().isObject()) return nullptr;
  return document;
}

}  // namespace

std::string_view outcomeName(SpecOutcome outcome) {
  switch (outcome) {
    case SpecOutcome::Ok:
      return "ok";
    case SpecOutcome::OkWithWarnings:
      return "ok_with_warnings";
    case SpecOutcome::Partial:
      return "partial";
    case SpecOutcome::Failed:
      return "failed";
  }
  return "failed";
}

PipelineResult runSpecPipeline(std::string_view text, const PipelineOptions& options) {
  PipelineResult result;
  // The size check scans the whole text; for a big one it runs beside the reading.
  auto largeSpec = runBeside(text.size() >= kThreadWorthyBytes,
                             [&] { return detectLargeSpec(text, options.largeSpec); });

  // A JSON text is read by the fast reader where it can be; references are then followed in
  // its document, and only the parts read below are built as trees. Anything else takes the general
  // reader, whose tree is resolved in place.
  auto trimmed = platform::trim(text);
  auto readableAfter =
      static_cast<std::size_t>((text.data() + text.size()) - (trimmed.data() + trimmed.size())) +
      options.readableAfterText;
  auto fast = readFast(trimmed, options.parseLimits.maxDepth, readableAfter);
  result.largeSpec = largeSpec.get();
  if (result.largeSpec.enabled) result.issues.push_back(largeSpecIssue(result.largeSpec));
  ParsedSpec parsed;
  if (!fast) {
    parsed = parseSpecText(text, options.parseLimits);
    append(result.issues, std::move(parsed.issues));
    if (!parsed.valid) return result;
  }

  auto structure = validateSpecStructure(fast ? structureView(fast->root()) : parsed.data);
  bool structureFailed = hasLevel(structure, IssueLevel::Error);
  append(result.issues, std::move(structure));
  if (structureFailed) return result;

  RefOptions refOptions;
  refOptions.skipSchemaResolution = result.largeSpec.enabled;
  refOptions.baseUri = options.baseUri;
  refOptions.maxExpandedNodes = options.maxExpandedNodes.value_or(expansionBudget(text.size()));
  // The checks and the normaliser below read only part of the document; in large mode that
  // part leaves out what responses return.
  refOptions.expandReadPartsOnly = true;
  refOptions.responseContentUnread = result.largeSpec.enabled;
  if (text.size() >= kThreadWorthyBytes) refOptions.expandInHalvesFromPaths = kPathsWorthHalves;
  auto resolved = fast ? resolveFastRefs(*fast, refOptions)
                       : resolveSpecRefs(std::move(parsed.data), refOptions);
  fast.reset();
  append(result.issues, std::move(resolved.issues));

  append(result.issues, validateSpecSemantics(resolved.resolved));

  auto normalised = normaliseSpec(std::move(resolved.resolved), result.largeSpec, options.newId);
  append(result.issues, std::move(normalised.issues));

  auto& stats = result.stats;
  stats.totalOperations = static_cast<std::int64_t>(normalised.spec.operations.size());
  for (const auto& op : normalised.spec.operations) {
    const auto* issues = member(op, "issues");
    if (issues != nullptr && issues->is_array() && !issues->empty()) ++stats.blockedOperations;
  }
  stats.usableOperations = stats.totalOperations - stats.blockedOperations;
  result.outcome = decideOutcome(result.issues, stats);
  if (result.outcome != SpecOutcome::Failed) result.spec = std::move(normalised.spec);
  return result;
}

Json normalisedSpecJson(const NormalisedSpec& spec) {
  Json json = Json::object();
  json["openapi"] = spec.openapi;
  json["info"] = spec.info;
  json["servers"] = spec.servers;
  json["securitySchemes"] = spec.securitySchemes;
  json["operations"] = spec.operations;
  json["globalSecurity"] = spec.globalSecurity;
  return json;
}

Json pipelineResultJson(const PipelineResult& result) {
  Json json = Json::object();
  json["outcome"] = outcomeName(result.outcome);
  if (result.spec) json["spec"] = normalisedSpecJson(*result.spec);
  json["issues"] = result.issues;
  json["stats"] = Json{{"totalOperations", result.stats.totalOperations},
                       {"usableOperations", result.stats.usableOperations},
                       {"blockedOperations", result.stats.blockedOperations}};
  return json;
}

}  // namespace vorlent::specs

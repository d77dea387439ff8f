/*
 * Registers the command that compares two responses and builds its whole answer in one pass.
 * Options are read first, then each side is loaded as a copy with its body filled in, then the two
 * are compared, and only differing bodies get the costlier changed-path work. The result of that
 * work is kept in memory_ between calls when both sides come from history. The first failure ends
 * the call with an error result.
 */
#include "bridge/compare_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/response.h"
#include "store/history_slice.h"
#include "store/response_body_cache_slice.h"

namespace vorlent::bridge {

namespace {

// The compareToId that selects the response sent along with the call. It has no such meaning as
// baselineId, which is looked up in history whatever it says.
constexpr const char* kCurrent = "current";

// Validation only proved that `options` is an object, so the types inside it are checked here.
// Null gives the default options.
Result<engine::CompareOptions> readOptions(const Json& json) {
  engine::CompareOptions options;
  if (json.is_null()) return options;
  // Returns false only for a value of the wrong type. A missing or null flag returns true and
  // leaves the default in `out` as it was.
  const auto flag = [&](const char* name, bool& out) {
    const auto it = json.find(name);
    if (it == json.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  if (!flag("ignoreTimestamps", options.ignoreTimestamps) ||
      !flag("ignoreIds", options.ignoreIds) ||
      !flag("ignoreArrayOrder", options.ignoreArrayOrder)) {
    return Result<engine::CompareOptions>::failure(
        "invalid args `options` for command `compare_responses`");
  }
  if (const auto it = json.find("customIgnorePaths"); it != json.end() && !it->is_null()) {
    if (!it->is_array()) {
      return Result<engine::CompareOptions>::failure(
          "invalid args `options` for command `compare_responses`");
    }
    // One element that is not a string refuses the whole call; the list is not filtered.
    for (const auto& path : *it) {
      if (!path.is_string()) {
        return Result<engine::CompareOptions>::failure(
            "invalid args `options` for command `compare_responses`");
      }
      options.customIgnorePaths.push_back(path.get<std::string>());
    }
  }
  return options;
}

Json headerListsJson(const engine::HeaderComparison& headers) {
  return Json{{"added", headers.added},
              {"removed", headers.removed},
              {"changed", headers.changed},
              {"unchanged", headers.unchanged}};
}

Json changedPathsJson(const engine::ChangedPathsResult& result) {
  Json paths = Json::array();
  for (const auto& path : result.paths) {
    Json item{{"path", path.path},
              {"kind", std::string(engine::changeKindName(path.kind))},
              {"leftType", path.leftType},
              {"rightType", path.rightType}};
    // An absent value leaves its key out instead of sending null, because null is itself a JSON
    // value a path can hold.
    if (path.leftValue) item["leftValue"] = *path.leftValue;
    if (path.rightValue) item["rightValue"] = *path.rightValue;
    paths.push_back(std::move(item));
  }
  return Json{{"paths", std::move(paths)},
              {"structureChanges", result.structureChanges},
              {"valueChanges", result.valueChanges},
              {"truncated", result.truncated},
              {"text", engine::formatChangedPathsText(result)},
              {"jsonPatch", engine::toJsonPatch(result)}};
}

// The normalised text travels only when it differs: a body too long to normalise would
// otherwise cross the bridge twice.
Json sideJson(const model::ResponseRecord& response, const engine::CompareOptions& options) {
  Json side{{"status", response.metadata.status}, {"body", response.body}};
  std::string normalized = engine::normalizeJsonForDiff(response.body, options);
  if (normalized != response.body) side["normalizedBody"] = std::move(normalized);
  return side;
}

}  // namespace

void CompareCommands::registerCommands(CommandTable& table) {
  table.add(
      "compare_responses",
      {{"baselineId", ArgType::Text},
       {"compareToId", ArgType::Text},
       {"current", ArgType::Object, true},
       {"options", ArgType::Object, true}},
      [this](const Args& args) -> Result<Json> {
        // has() is false for both a missing and a null `options`, and either way readOptions gets
        // null and answers with the defaults.
        auto options = readOptions(args.has("options") ? args.json("options") : Json(nullptr));
        if (!options) return Result<Json>::failure(options.message());

        // Both are references into the store's state, not copies, so nothing in this handler may
        // change the store while they are in use.
        const auto& entries = store_.get<store::HistorySlice>().state().entries;
        const auto& cache = store_.get<store::ResponseBodyCacheSlice>().state();
        // An entry's response with its cached body in place of the stored empty one.
        const auto fromHistory = [&](const std::string& id) -> Result<model::ResponseRecord> {
          const auto it = std::find_if(entries.begin(), entries.end(),
                                       [&](const auto& entry) { return entry.id == id; });
          if (it == entries.end()) {
            return Result<model::ResponseRecord>::failure("History entry not found: " + id);
          }
          if (!it->response) {
            return Result<model::ResponseRecord>::failure("History entry has no response: " + id);
          }
          // Copied so that filling in the body leaves the history entry in the store untouched.
          model::ResponseRecord response = *it->response;
          const std::string* body = cache.body(id);
          // A body that is no longer in the cache is compared as an empty one; the call does not
          // fail for it.
          response.body = body == nullptr ? std::string() : *body;
          return response;
        };

        const std::string baselineId = args.text("baselineId");
        const std::string compareToId = args.text("compareToId");
        auto baseline = fromHistory(baselineId);
        if (!baseline) return Result<Json>::failure(baseline.message());
        // Run only after the baseline has loaded, and `current` is read only when compareToId asks
        // for it. That is why the argument is declared optional yet can still be reported as
        // required.
        const auto otherSide = [&]() -> Result<model::ResponseRecord> {
          if (compareToId != kCurrent) return fromHistory(compareToId);
          if (!args.has("current")) {
            return Result<model::ResponseRecord>::failure(
                "invalid args for command `compare_responses`: `current` is required");
          }
          auto current = model::parseResponseRecord(args.json("current"));
          if (!current) {
            return Result<model::ResponseRecord>::failure(
                "invalid args `current` for command `compare_responses`: " + current.message());
          }
          return current;
        };
        auto compareTo = otherSide();
        if (!compareTo) return Result<Json>::failure(compareTo.message());

        // No options are passed here, so the ignore flags do not affect `identical` or the
        // `differences` flags. They act on the changed paths and the normalised bodies.
        const auto comparison = engine::compareResponses(*baseline, *compareTo);
        // Stays null when the bodies are equal, which tells the caller that no path comparison was
        // made.
        Json changedPaths = nullptr;
        if (comparison.bodyDiffers) {
          // The options are part of the lookup as well as the two ids, since the same pair gives
          // other paths under other ignore rules.
          const auto* known = memory_.find(baselineId, compareToId, *options);
          if (known == nullptr || compareToId == kCurrent) {
            // The displayed response changes under the same name; it is never remembered.
            auto result = engine::computeChangedPaths(baseline->body, compareTo->body, *options);
            // The JSON is built before the result is moved into memory_ below; the other order
            // would read a moved-from object.
            changedPaths = changedPathsJson(result);
            if (compareToId != kCurrent)
              memory_.remember(baselineId, compareToId, *options, std::move(result));
          } else {
            changedPaths = changedPathsJson(*known);
          }
        }

        Json rows = Json::array();
        for (const auto& row :
             engine::headerRows(baseline->metadata.headers, compareTo->metadata.headers)) {
          Json item{{"name", row.name}, {"status", row.status}};
          // A side without a value for this header has its key left out, so a reader must test for
          // the key and not for an empty string.
          if (row.baseline) item["baseline"] = *row.baseline;
          if (row.compareTo) item["compareTo"] = *row.compareTo;
          rows.push_back(std::move(item));
        }
        return Json{{"comparison",
                     {{"identical", comparison.identical},
                      {"differences",
                       {{"statusCode", comparison.statusDiffers},
                        {"headers", headerListsJson(comparison.headers)},
                        {"body", comparison.bodyDiffers}}}}},
                    {"changedPaths", std::move(changedPaths)},
                    {"headerRows", std::move(rows)},
                    {"baseline", sideJson(*baseline, *options)},
                    {"compareTo", sideJson(*compareTo, *options)}};
      });
}

}  // namespace vorlent::bridge

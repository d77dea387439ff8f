/*
 * Drives the dialog that imports, exports or sets up a workspace as a state machine over
 * flowState. The usual path is select_intent, select_folder, planning, preview, applying, done;
 * the two failure actions lead to error, and goBack leads out of it. Handlers test the step where
 * the move depends on it and read the payload before they change anything, answering false to
 * refuse. The JSON readers serve both the actions and restore(), and the to_json functions write
 * the member names those readers expect. planChecksum() condenses a plan into a short hexadecimal
 * hash.
 */
#include "store/workspace_intent_slice.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "platform/utf8.h"
#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

constexpr std::array<std::string_view, 3> kIntents{"import", "export", "init"};
constexpr std::array<std::string_view, 8> kFlowStates{
    "idle", "select_intent", "select_folder", "planning", "preview", "applying", "done", "error"};

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool readOptions(const Json& json, PlanOptions& out) {
  if (!json.is_object()) return false;
  // Works on a copy that starts from the caller's values. If autosync reads well but
  // overwritePolicy does not, `out` keeps all it had, the old autosync included.
  PlanOptions options = out;
  if (!payload::field(json, "autosync", options.autosync) ||
      !payload::field(json, "startFreshInApp", options.startFreshInApp) ||
      !payload::field(json, "overwritePolicy", options.overwritePolicy)) {
    return false;
  }
  out = std::move(options);
  return true;
}

// A missing or null list is accepted and leaves `out` as it was. One bad element fails the list as
// a whole: with three items of which the second is a number, the answer is false and `out` is
// untouched.
template <typename T, typename Read>
bool readList(const Json& object, std::string_view key, std::vector<T>& out, Read read) {
  const Json* list = payload::member(object, key);
  if (list == nullptr || list->is_null()) return true;
  if (!list->is_array()) return false;
  std::vector<T> items;
  for (const auto& json : *list) {
    T item;
    if (!json.is_object() || !read(json, item)) return false;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

// Relies on readList() having checked that the element is an object. readSummary() is called
// directly and so makes that check itself.
bool readOperation(const Json& json, PlanOperation& out) {
  return payload::field(json, "type", out.type) && payload::field(json, "path", out.path) &&
         payload::field(json, "itemType", out.itemType) &&
         payload::field(json, "itemName", out.itemName);
}

bool readWarning(const Json& json, PlanWarning& out) {
  return payload::field(json, "level", out.level) && payload::field(json, "message", out.message) &&
         payload::field(json, "details", out.details);
}

bool readSummary(const Json& json, PlanSummary& out) {
  if (!json.is_object()) return false;
  return payload::field(json, "collectionsToCreate", out.collectionsToCreate) &&
         payload::field(json, "collectionsToUpdate", out.collectionsToUpdate) &&
         payload::field(json, "collectionsToDelete", out.collectionsToDelete) &&
         payload::field(json, "environmentsToCreate", out.environmentsToCreate) &&
         payload::field(json, "environmentsToUpdate", out.environmentsToUpdate) &&
         payload::field(json, "environmentsToDelete", out.environmentsToDelete) &&
         payload::field(json, "requestCount", out.requestCount) &&
         payload::field(json, "folderCount", out.folderCount) &&
         payload::field(json, "conflicts", out.conflicts);
}

// The text's code points as UTF-16 code units; a broken sequence is one U+FFFD, as the page
// would hold it.
template <typename Sink>
void forEachUtf16Unit(std::string_view text, Sink sink) {
  // The index advances by the length of the decoded step, so the loop depends on decodeUtf8()
  // reporting at least one byte, for a broken sequence too.
  for (std::size_t i = 0; i < text.size();) {
    const platform::Utf8Step step = platform::decodeUtf8(text, i);
    std::uint32_t cp = step.codePoint;
    if (cp >= 0x10000) {
      // Code points above U+FFFF take two units. U+1F600 less 0x10000 is 0xF600; its upper bits
      // 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      sink(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      sink(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      sink(static_cast<std::uint16_t>(cp));
    }
    i += step.length;
  }
}

// Clears what a fresh start of the dialog must not show.
void clearSelection(WorkspaceIntentState& state) {
  // planOptions, lastApplyResult and sessionBackups are left alone on purpose of this split: they
  // outlast a closed dialog, and workspaceIntent/reset is what clears them.
  state.selectedIntent.reset();
  state.selectedPath.reset();
  state.currentPlan.reset();
  state.error.reset();
}

// The message of a failure: text, or null when the caller had none (the dialog then shows its
// own fallback). Anything else is not a failure message.
bool readMessage(const Json& payload, std::optional<std::string>& out) {
  // Null is a valid payload and still puts the dialog into its error step, just without a text.
  // The return value tells whether the payload was acceptable, not whether there is a message.
  if (payload.is_null()) {
    out.reset();
    return true;
  }
  if (!payload.is_string()) return false;
  out = payload.get<std::string>();
  return true;
}

using Handler = TypedSlice<WorkspaceIntentState>::Handler;

std::map<std::string, Handler, std::less<>> handlers() {
  std::map<std::string, Handler, std::less<>> table;
  // Accepted at any step, so opening again in the middle of a flow starts over with the choice of
  // intent.
  table["workspaceIntent/openModal"] = [](WorkspaceIntentState& state, const Json&) {
    state.isModalOpen = true;
    state.flowState = "select_intent";
    clearSelection(state);
    return true;
  };
  // One handler under two action names, so closing and cancelling cannot drift apart.
  const Handler close = [](WorkspaceIntentState& state, const Json&) {
    state.isModalOpen = false;
    state.flowState = "idle";
    clearSelection(state);
    return true;
  };
  table["workspaceIntent/closeModal"] = close;
  table["workspaceIntent/cancel"] = close;
  table["workspaceIntent/selectIntent"] = [](WorkspaceIntentState& state, const Json& payload) {
    auto intent = payload::text(payload);
    // Refused outside its own step, so a late or repeated choice cannot pull a flow that has moved
    // on back to the folder step.
    if (state.flowState != "select_intent" || !intent || !isOneOf(*intent, kIntents)) {
      return false;
    }
    state.selectedIntent = std::move(*intent);
    state.flowState = "select_folder";
    return true;
  };
  table["workspaceIntent/selectFolder"] = [](WorkspaceIntentState& state, const Json& payload) {
    auto path = payload::text(payload);
    if (state.flowState != "select_folder" || !path) return false;
    state.selectedPath = std::move(*path);
    // Goes straight to planning, with no startPlanning needed in between.
    state.flowState = "planning";
    return true;
  };
  // Enters planning from any step and keeps the chosen intent and folder, so a plan can be worked
  // out again without choosing them anew.
  table["workspaceIntent/startPlanning"] = [](WorkspaceIntentState& state, const Json&) {
    state.flowState = "planning";
    return true;
  };
  table["workspaceIntent/planReady"] = [](WorkspaceIntentState& state, const Json& payload) {
    // A plan that arrives after the dialog was closed finds the step at idle and is refused, so it
    // cannot bring up a preview nobody is waiting for.
    if (state.flowState != "planning") return false;
    auto plan = readWorkspacePlan(payload);
    if (!plan) return false;
    state.currentPlan = std::move(*plan);
    state.flowState = "preview";
    return true;
  };
  table["workspaceIntent/planFailed"] = [](WorkspaceIntentState& state, const Json& payload) {
    std::optional<std::string> message;
    if (!readMessage(payload, message)) return false;
    state.flowState = "error";
    state.error = std::move(message);
    // Dropping the plan decides where goBack leads from the error: without a plan it returns to
    // the folder step, or to the intent if there is no folder either.
    state.currentPlan.reset();
    return true;
  };
  table["workspaceIntent/confirmApply"] = [](WorkspaceIntentState& state, const Json&) {
    // The step alone does not prove that there is a plan: restore() may bring back `preview`
    // together with a stored plan it could not read.
    if (state.flowState != "preview" || !state.currentPlan) return false;
    state.flowState = "applying";
    return true;
  };
  table["workspaceIntent/applySuccess"] = [](WorkspaceIntentState& state, const Json& payload) {
    // Read before the step changes, so a malformed result leaves the flow where it was.
    auto result = readApplyResult(payload);
    if (!result) return false;
    state.flowState = "done";
    state.lastApplyResult = std::move(*result);
    return true;
  };
  // Unlike planFailed this keeps currentPlan, so goBack returns to the preview and the same plan
  // can be confirmed again.
  table["workspaceIntent/applyFailed"] = [](WorkspaceIntentState& state, const Json& payload) {
    std::optional<std::string> message;
    if (!readMessage(payload, message)) return false;
    state.flowState = "error";
    state.error = std::move(message);
    return true;
  };
  // Undoes one choice at a time: leaving the folder step keeps the intent, and leaving the preview
  // drops the plan but keeps the folder. From the preview it skips planning, which offers the user
  // nothing to choose. At any other step than the three tested it answers false.
  table["workspaceIntent/goBack"] = [](WorkspaceIntentState& state, const Json&) {
    if (state.flowState == "select_folder") {
      state.flowState = "select_intent";
      state.selectedPath.reset();
    } else if (state.flowState == "preview") {
      state.flowState = "select_folder";
      state.currentPlan.reset();
    } else if (state.flowState == "error") {
      // Picks the furthest step whose data is still there: a plan leads to the preview, a folder
      // alone to the folder step, neither to the choice of intent.
      state.flowState = state.currentPlan    ? "preview"
                        : state.selectedPath ? "select_folder"
                                             : "select_intent";
      state.error.reset();
    } else {
      return false;
    }
    return true;
  };
  table["workspaceIntent/updatePlanOptions"] = [](WorkspaceIntentState& state,
                                                  const Json& payload) {
    // The current options go in as the starting values, and a refused payload leaves them whole.
    return readOptions(payload, state.planOptions);
  };
  table["workspaceIntent/toggleAutosync"] = [](WorkspaceIntentState& state, const Json&) {
    state.planOptions.autosync = !state.planOptions.autosync;
    return true;
  };
  table["workspaceIntent/toggleStartFresh"] = [](WorkspaceIntentState& state, const Json&) {
    state.planOptions.startFreshInApp = !state.planOptions.startFreshInApp;
    return true;
  };
  table["workspaceIntent/addSessionBackup"] = [](WorkspaceIntentState& state, const Json& payload) {
    if (!payload.is_object()) return false;
    // The newest goes to the front, so cutting the list to kMaxSessionBackups drops the oldest
    // from the end.
    state.sessionBackups.insert(state.sessionBackups.begin(), payload);
    if (state.sessionBackups.size() > kMaxSessionBackups) {
      state.sessionBackups.resize(kMaxSessionBackups);
    }
    return true;
  };
  table["workspaceIntent/removeSessionBackup"] = [](WorkspaceIntentState& state,
                                                    const Json& payload) {
    const auto id = payload::text(payload);
    if (!id) return false;
    // Removes every backup with this id and answers false when none had it. A backup whose id is
    // missing yields an empty optional, which does not equal the id asked for, so it stays.
    return std::erase_if(state.sessionBackups, [&](const Json& backup) {
             return payload::text(payload::member(backup, "id")) == id;
           }) > 0;
  };
  table["workspaceIntent/clearSessionBackups"] = [](WorkspaceIntentState& state, const Json&) {
    // With nothing to clear the action is refused instead of passing as a change.
    if (state.sessionBackups.empty()) return false;
    state.sessionBackups.clear();
    return true;
  };
  table["workspaceIntent/reset"] = [](WorkspaceIntentState& state, const Json&) {
    // Goes further than closing: plan options, the last result and the session backups also return
    // to their initial values.
    state = WorkspaceIntentState{};
    return true;
  };
  return table;
}

}  // namespace

void to_json(Json& json, const PlanOptions& options) {
  json = Json::object();
  json["autosync"] = options.autosync;
  json["startFreshInApp"] = options.startFreshInApp;
  json["overwritePolicy"] = options.overwritePolicy;
}

void to_json(Json& json, const PlanOperation& operation) {
  json = Json::object();
  json["type"] = operation.type;
  json["path"] = operation.path;
  json["itemType"] = operation.itemType;
  json["itemName"] = operation.itemName;
}

void to_json(Json& json, const PlanWarning& warning) {
  json = Json::object();
  json["level"] = warning.level;
  json["message"] = warning.message;
  // Left out when absent, whereas the optional members of the slice state are written as null.
  if (warning.details) json["details"] = *warning.details;
}

void to_json(Json& json, const PlanSummary& summary) {
  json = Json::object();
  json["collectionsToCreate"] = summary.collectionsToCreate;
  json["collectionsToUpdate"] = summary.collectionsToUpdate;
  json["collectionsToDelete"] = summary.collectionsToDelete;
  json["environmentsToCreate"] = summary.environmentsToCreate;
  json["environmentsToUpdate"] = summary.environmentsToUpdate;
  json["environmentsToDelete"] = summary.environmentsToDelete;
  json["requestCount"] = summary.requestCount;
  json["folderCount"] = summary.folderCount;
  json["conflicts"] = summary.conflicts;
}

void to_json(Json& json, const WorkspacePlan& plan) {
  json = Json::object();
  json["planId"] = plan.planId;
  json["intent"] = plan.intent;
  json["targetPath"] = plan.targetPath;
  json["workspaceRoot"] = plan.workspaceRoot;
  // The nested lists and objects are converted through the to_json functions above, which the JSON
  // library finds by argument type.
  json["operations"] = plan.operations;
  json["options"] = plan.options;
  json["warnings"] = plan.warnings;
  json["summary"] = plan.summary;
  json["createdAt"] = plan.createdAt;
  json["checksum"] = plan.checksum;
}

void to_json(Json& json, const ApplyResult& result) {
  json = Json::object();
  json["success"] = result.success;
  json["planId"] = result.planId;
  json["appliedOperations"] = result.appliedOperations;
  json["skippedOperations"] = result.skippedOperations;
  json["errors"] = result.errors;
  json["workspacePath"] = result.workspacePath;
}

namespace {
// Writes an explicit null, so the key is present in the JSON whether or not there is a value. Both
// branches are spelled as Json because the conditional needs a common type.
template <typename T>
Json optionalJson(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}
}  // namespace

void to_json(Json& json, const WorkspaceIntentState& state) {
  json = Json::object();
  json["flowState"] = state.flowState;
  json["selectedIntent"] = optionalJson(state.selectedIntent);
  json["selectedPath"] = optionalJson(state.selectedPath);
  json["currentPlan"] = optionalJson(state.currentPlan);
  json["planOptions"] = state.planOptions;
  json["lastApplyResult"] = optionalJson(state.lastApplyResult);
  json["error"] = optionalJson(state.error);
  json["sessionBackups"] = state.sessionBackups;
  json["isModalOpen"] = state.isModalOpen;
}

// All or nothing: the first member that cannot be read ends the chain, and the half-filled plan is
// thrown away. `options`, `summary` and the two lists may be missing or null and then keep their
// initial values; present in the wrong shape, they fail the plan.
std::optional<WorkspacePlan> readWorkspacePlan(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  WorkspacePlan plan;
  const Json* options = payload::member(json, "options");
  const Json* summary = payload::member(json, "summary");
  const bool ok =
      payload::field(json, "planId", plan.planId) && payload::field(json, "intent", plan.intent) &&
      payload::field(json, "targetPath", plan.targetPath) &&
      payload::field(json, "workspaceRoot", plan.workspaceRoot) &&
      readList(json, "operations", plan.operations, readOperation) &&
      (options == nullptr || options->is_null() || readOptions(*options, plan.options)) &&
      readList(json, "warnings", plan.warnings, readWarning) &&
      (summary == nullptr || summary->is_null() || readSummary(*summary, plan.summary)) &&
      payload::field(json, "createdAt", plan.createdAt) &&
      payload::field(json, "checksum", plan.checksum);
  if (!ok) return std::nullopt;
  return plan;
}

std::optional<ApplyResult> readApplyResult(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  ApplyResult result;
  // The outcome has to be stated: a result without a boolean `success` is refused before any other
  // member is read.
  if (!payload::boolean(payload::member(json, "success"))) return std::nullopt;
  const bool ok = payload::field(json, "success", result.success) &&
                  payload::field(json, "planId", result.planId) &&
                  payload::field(json, "appliedOperations", result.appliedOperations) &&
                  payload::field(json, "skippedOperations", result.skippedOperations) &&
                  payload::field(json, "errors", result.errors) &&
                  payload::field(json, "workspacePath", result.workspacePath);
  if (!ok) return std::nullopt;
  return result;
}

std::string planChecksum(std::string_view intent, std::string_view targetPath,
                         std::size_t operationCount, std::int64_t createdAt) {
  // The hash covers the dumped text, so member names, their order and the compact form are all
  // part of the result; changing one of them changes the checksums. Of the operations just the
  // number goes in, so a change inside one of them does not show.
  Json source = Json::object();
  source["intent"] = std::string(intent);
  source["targetPath"] = std::string(targetPath);
  source["operations"] = operationCount;
  source["createdAt"] = createdAt;
  const std::string text = source.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Unsigned arithmetic wraps where the signed 32-bit form of the hash would overflow.
  std::uint32_t hash = 0;
  // Each step is hash * 31 + unit, modulo 2^32. For "ab" that is 97, then 97 * 31 + 98 = 3105,
  // printed as c21.
  forEachUtf16Unit(text, [&hash](std::uint16_t unit) { hash = (hash << 5) - hash + unit; });
  // The bits are read as a signed number and widened before the sign is dropped, since negating
  // the smallest 32-bit value would not fit in 32 bits. So 0xFFFFFFFF is -1 and prints as 1, while
  // 0x80000000 prints as 80000000.
  const auto asSigned = static_cast<std::int64_t>(static_cast<std::int32_t>(hash));
  const auto magnitude = static_cast<unsigned long long>(asSigned < 0 ? -asSigned : asSigned);
  // The magnitude is at most 2^31, eight hexadecimal digits, so the text and its terminator fit
  // with room to spare.
  std::array<char, 24> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%llx", magnitude);
  return buffer.data();
}

std::string planChecksum(const WorkspacePlan& plan) {
  return planChecksum(plan.intent, plan.targetPath, plan.operations.size(), plan.createdAt);
}

WorkspaceIntentSlice::WorkspaceIntentSlice() : TypedSlice(WorkspaceIntentState{}, handlers()) {}

// Refuses just a value that is not an object. Below that each member stands alone: one that cannot
// be read falls back without costing the others. The new state is assembled on the side and
// replaces the current one at the end.
bool WorkspaceIntentSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  WorkspaceIntentState state;
  if (auto flow = payload::text(payload::member(stored, "flowState"));
      flow && isOneOf(*flow, kFlowStates)) {
    state.flowState = std::move(*flow);
  }
  // A member of the wrong type keeps its initial value.
  std::optional<std::string> intent;
  // Read into a local first, so a word outside kIntents is not taken over even though it is valid
  // text.
  if (payload::field(stored, "selectedIntent", intent) && intent && isOneOf(*intent, kIntents)) {
    state.selectedIntent = std::move(intent);
  }
  std::optional<std::string> path;
  if (payload::field(stored, "selectedPath", path)) state.selectedPath = std::move(path);
  if (const Json* plan = payload::member(stored, "currentPlan")) {
    // A stored null is not an object, so it reads as no plan, matching what to_json writes for
    // one. A damaged plan ends up the same way.
    state.currentPlan = readWorkspacePlan(*plan);
  }
  if (const Json* options = payload::member(stored, "planOptions")) {
    // Starts from fresh options; if any member is bad, the stored options are ignored together.
    PlanOptions read;
    if (readOptions(*options, read)) state.planOptions = std::move(read);
  }
  if (const Json* result = payload::member(stored, "lastApplyResult")) {
    state.lastApplyResult = readApplyResult(*result);
  }
  std::optional<std::string> error;
  if (payload::field(stored, "error", error)) state.error = std::move(error);
  if (const Json* backups = payload::member(stored, "sessionBackups");
      backups != nullptr && backups->is_array()) {
    for (const auto& backup : *backups) {
      // Backups are stored newest first, so stopping at the limit keeps the most recent ones.
      // Entries that are not objects are skipped and do not count towards it.
      if (backup.is_object() && state.sessionBackups.size() < kMaxSessionBackups) {
        state.sessionBackups.push_back(backup);
      }
    }
  }
  bool open = false;
  if (payload::field(stored, "isModalOpen", open)) state.isModalOpen = open;
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/slice.h"

namespace vorlent::store {

struct PlanOptions {
  bool autosync = false;
  bool startFreshInApp = true;
  std::string overwritePolicy = "ask";

  bool operator==(const PlanOptions&) const = default;
};

struct PlanOperation {
  std::string type;  // "create", "update", "delete", "skip" or "conflict"
  std::string path;
  std::string itemType;
  std::string itemName;

  bool operator==(const PlanOperation&) const = default;
};

struct PlanWarning {
  std::string level;  // "error", "warning" or "info"
  std::string message;
  std::optional<std::string> details;

  bool operator==(const PlanWarning&) const = default;
};

struct PlanSummary {
  std::int64_t collectionsToCreate = 0;
  std::int64_t collectionsToUpdate = 0;
  std::int64_t collectionsToDelete = 0;
  std::int64_t environmentsToCreate = 0;
  std::int64_t environmentsToUpdate = 0;
  std::int64_t environmentsToDelete = 0;
  std::int64_t requestCount = 0;
  std::int64_t folderCount = 0;
  std::int64_t conflicts = 0;

  bool operator==(const PlanSummary&) const = default;
};

// What the workspace manager will do in a folder, computed before anything is written.
struct WorkspacePlan {
  std::string planId;  // "plan-" and the time in ms
  std::string intent;  // "import", "export" or "init"
  std::string targetPath;
  std::string workspaceRoot;
  std::vector<PlanOperation> operations;
  PlanOptions options;
  std::vector<PlanWarning> warnings;
  PlanSummary summary;
  std::int64_t createdAt = 0;  // ms
  std::string checksum;

  bool operator==(const WorkspacePlan&) const = default;
};

struct ApplyResult {
  bool success = false;
  std::string planId;
  std::int64_t appliedOperations = 0;
  std::int64_t skippedOperations = 0;
  std::vector<std::string> errors;
  std::string workspacePath;

  bool operator==(const ApplyResult&) const = default;
};

// The workspace manager dialog's steps. Held in memory only.
struct WorkspaceIntentState {
  // "idle", "select_intent", "select_folder", "planning", "preview", "applying", "done", "error"
  std::string flowState = "idle";
  std::optional<std::string> selectedIntent;
  std::optional<std::string> selectedPath;
  std::optional<WorkspacePlan> currentPlan;
  PlanOptions planOptions;
  std::optional<ApplyResult> lastApplyResult;
  std::optional<std::string> error;
  std::vector<Json> sessionBackups;  // newest first, at most 5
  bool isModalOpen = false;

  bool operator==(const WorkspaceIntentState&) const = default;
};

inline constexpr std::size_t kMaxSessionBackups = 5;

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const PlanOptions& options);
void to_json(Json& json, const PlanOperation& operation);
void to_json(Json& json, const PlanWarning& warning);
void to_json(Json& json, const PlanSummary& summary);
void to_json(Json& json, const WorkspacePlan& plan);
void to_json(Json& json, const ApplyResult& result);
void to_json(Json& json, const WorkspaceIntentState& state);
// NOLINTEND(readability-identifier-naming)

// Members that are absent take their defaults; a member of the wrong type gives nothing.
std::optional<WorkspacePlan> readWorkspacePlan(const Json& json);
std::optional<ApplyResult> readApplyResult(const Json& json);

// The plan's checksum: a 31-multiplier hash over the UTF-16 code units of the JSON text of
// {intent, targetPath, operations: <count>, createdAt}, as a signed 32-bit value, its absolute
// value in lower-case hexadecimal.
std::string planChecksum(std::string_view intent, std::string_view targetPath,
                         std::size_t operationCount, std::int64_t createdAt);
std::string planChecksum(const WorkspacePlan& plan);

class WorkspaceIntentSlice : public TypedSlice<WorkspaceIntentState> {
 public:
  WorkspaceIntentSlice();

  [[nodiscard]] std::string_view key() const override { return "workspaceIntent"; }
  [[nodiscard]] bool persisted() const override { return false; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store

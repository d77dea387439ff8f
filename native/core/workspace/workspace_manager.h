#pragma once

// The workspace manager's two halves: the plan (what choosing a folder for Open Project, Save to
// Folder or New Project would create, and what to warn about), computed without writing
// anything; and applying the chosen intent once the user confirms it.
#include <cstdint>
#include <string>
#include <vector>

#include "model/collection.h"
#include "model/environment.h"
#include "store/store.h"
#include "store/workspace_intent_slice.h"
#include "workspace/workspace_sync.h"

namespace vorlent::workspace {

// The plan for `intent` ("import", "export" or "init") in `folder`, against what the store
// holds now. Only looks at the folder.
Result<store::WorkspacePlan> buildPlan(const std::string& intent, const std::string& folder,
                                       const store::PlanOptions& options,
                                       const std::vector<model::Collection>& collections,
                                       const std::vector<model::Environment>& environments,
                                       std::int64_t nowMs);

// The question asked when the pre-switch check finds the switch unsafe, and the text the apply
// ends with when the user declines to discard.
struct SwitchQuestion {
  std::string question;
  std::string refusal;
};
SwitchQuestion switchQuestion(const PreSwitchCheck& check);

struct IntentOutcome {
  bool success = false;
  std::string error;
  std::string notice;  // the toast of a successful apply
  store::ApplyResult result;
};

// Carries out the plan's intent on `folder` with the options as they stand: replaces the store
// from a folder (import), writes the store into a new sub-directory (export) or starts a new
// project (init), then links the folder. Runs after the pre-switch check has passed.
IntentOutcome applyIntent(store::Store& store, WorkspaceSync& sync,
                          const store::WorkspacePlan& plan, const store::PlanOptions& options,
                          std::int64_t nowMs);

}  // namespace vorlent::workspace

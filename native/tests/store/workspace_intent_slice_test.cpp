/*
 * Drives the state behind the workspace dialog by sending it actions, then reads back the state or
 * its JSON. A helper walks a fresh slice to a named point of the dialog, and the transition and
 * clearing tests start from there, so they also depend on the earlier steps working. One plan
 * constant feeds both that walk and the checksum test. Reducing returns whether the action took
 * effect, which is how the tests tell a refused action from an accepted one.
 */
#include "store/workspace_intent_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

// The checksum belongs to this content: PlanChecksum recomputes it from the intent, the target
// path, the single operation and createdAt. Changing one of those here means changing the checksum
// as well.
const Json kPlan = Json::parse(R"({
  "planId": "plan-1700000000000", "intent": "init", "targetPath": "/home/ana/api",
  "workspaceRoot": "/home/ana/api",
  "operations": [{"type": "create", "path": "workspace.json", "itemType": "file",
                  "itemName": "Workspace metadata"}],
  "options": {"autosync": false, "startFreshInApp": true, "overwritePolicy": "ask"},
  "warnings": [{"level": "warning", "message": "This folder is not empty",
                "details": "Vorlent will add workspace files here."}],
  "summary": {"collectionsToCreate": 0, "collectionsToUpdate": 0, "collectionsToDelete": 0,
              "environmentsToCreate": 0, "environmentsToUpdate": 0,
              "environmentsToDelete": 0, "requestCount": 0, "folderCount": 0,
              "conflicts": 0},
  "createdAt": 1700000000000, "checksum": "4177def0"
})");

// A slice walked to the named point of the dialog by the actions the page would send.
WorkspaceIntentSlice sliceAt(const std::string& point) {
  WorkspaceIntentSlice slice;
  // The names are those of this table, not flow states. The three error entries differ in what the
  // slice still holds on failure: a plan and a path, a path alone, or neither. That difference
  // decides where goBack leads in the Transitions test.
  const std::vector<std::pair<std::string, std::vector<Action>>> paths = {
      {"idle", {}},
      {"select_intent", {{"workspaceIntent/openModal"}}},
      {"select_folder", {{"workspaceIntent/openModal"}, {"workspaceIntent/selectIntent", "init"}}},
      {"planning",
       {{"workspaceIntent/openModal"},
        {"workspaceIntent/selectIntent", "init"},
        {"workspaceIntent/selectFolder", "/home/ana/api"}}},
      {"preview",
       {{"workspaceIntent/openModal"},
        {"workspaceIntent/selectIntent", "init"},
        {"workspaceIntent/selectFolder", "/home/ana/api"},
        {"workspaceIntent/planReady", kPlan}}},
      {"error_with_plan",
       {{"workspaceIntent/openModal"},
        {"workspaceIntent/selectIntent", "init"},
        {"workspaceIntent/selectFolder", "/home/ana/api"},
        {"workspaceIntent/planReady", kPlan},
        {"workspaceIntent/confirmApply"},
        {"workspaceIntent/applyFailed", "disk full"}}},
      {"error_with_path",
       {{"workspaceIntent/openModal"},
        {"workspaceIntent/selectIntent", "init"},
        {"workspaceIntent/selectFolder", "/home/ana/api"},
        {"workspaceIntent/planFailed", "Failed to generate plan"}}},
      {"error_bare", {{"workspaceIntent/openModal"}, {"workspaceIntent/planFailed", "boom"}}},
  };
  for (const auto& [name, actions] : paths) {
    if (name != point) continue;
    // Each step on the way must report a change, so a broken early step is named here instead of
    // showing up later as a wrong final state.
    for (const auto& action : actions)
      EXPECT_TRUE(slice.reduce(action)) << point << " " << action.type;
    return slice;
  }
  // A non-fatal failure, because gtest's fatal ones cannot be used in a function that returns a
  // value. The caller goes on with an idle slice, so more failures may follow a misspelt name.
  ADD_FAILURE() << "no path to " << point;
  return slice;
}

TEST(WorkspaceIntentSlice, InitialStateAndPersistence) {
  WorkspaceIntentSlice slice;
  EXPECT_FALSE(slice.persisted());
  // Comparing dumped text checks the order of the members as well as their values.
  EXPECT_EQ(slice.toJson().dump(),
            Json::parse(R"({"flowState": "idle", "selectedIntent": null, "selectedPath": null,
                "currentPlan": null,
                "planOptions": {"autosync": false, "startFreshInApp": true,
                                "overwritePolicy": "ask"},
                "lastApplyResult": null, "error": null, "sessionBackups": [],
                "isModalOpen": false})")
                .dump());
}

TEST(WorkspaceIntentSlice, Transitions) {
  struct Case {
    const char* from;
    Action action;
    const char* to;  // nullptr: the action must change nothing
  };
  // A refusal comes either from the wrong moment, such as selectFolder while still in
  // select_intent, or from a bad payload, such as the intent "delete", operations given as text,
  // or an apply result without success. Some actions are not tied to one state: openModal restarts
  // from preview, and applySuccess reaches done even from select_intent.
  const std::vector<Case> cases = {
      {"idle", {"workspaceIntent/openModal"}, "select_intent"},
      {"preview", {"workspaceIntent/openModal"}, "select_intent"},
      {"select_intent", {"workspaceIntent/selectIntent", "export"}, "select_folder"},
      {"select_intent", {"workspaceIntent/selectIntent", "delete"}, nullptr},
      {"select_folder", {"workspaceIntent/selectIntent", "import"}, nullptr},
      {"select_folder", {"workspaceIntent/selectFolder", "/w"}, "planning"},
      {"select_intent", {"workspaceIntent/selectFolder", "/w"}, nullptr},
      {"planning", {"workspaceIntent/selectFolder", "/w"}, nullptr},
      {"select_intent", {"workspaceIntent/startPlanning"}, "planning"},
      {"planning", {"workspaceIntent/planReady", kPlan}, "preview"},
      {"planning", {"workspaceIntent/planReady", Json{{"operations", "many"}}}, nullptr},
      {"select_folder", {"workspaceIntent/planReady", kPlan}, nullptr},
      {"planning", {"workspaceIntent/planFailed", "x"}, "error"},
      {"preview", {"workspaceIntent/confirmApply"}, "applying"},
      {"planning", {"workspaceIntent/confirmApply"}, nullptr},
      {"select_intent", {"workspaceIntent/applySuccess", Json{{"success", true}}}, "done"},
      {"preview", {"workspaceIntent/applySuccess", Json{{"applied", 3}}}, nullptr},
      {"preview", {"workspaceIntent/applyFailed", "x"}, "error"},
      {"select_folder", {"workspaceIntent/goBack"}, "select_intent"},
      {"preview", {"workspaceIntent/goBack"}, "select_folder"},
      {"error_with_plan", {"workspaceIntent/goBack"}, "preview"},
      {"error_with_path", {"workspaceIntent/goBack"}, "select_folder"},
      {"error_bare", {"workspaceIntent/goBack"}, "select_intent"},
      {"planning", {"workspaceIntent/goBack"}, nullptr},
      {"select_intent", {"workspaceIntent/goBack"}, nullptr},
      {"preview", {"workspaceIntent/closeModal"}, "idle"},
      {"error_with_plan", {"workspaceIntent/cancel"}, "idle"},
  };
  for (const auto& c : cases) {
    // A new slice per case keeps one case from changing the starting point of the next.
    WorkspaceIntentSlice slice = sliceAt(c.from);
    const Json before = slice.toJson();
    const bool changed = slice.reduce(c.action);
    const std::string label = std::string(c.from) + " + " + c.action.type;
    if (c.to == nullptr) {
      EXPECT_FALSE(changed) << label;
      // The returned flag alone is not enough: comparing the whole JSON catches an action that
      // reports no change but has already altered a member.
      EXPECT_EQ(slice.toJson(), before) << label;
    } else {
      EXPECT_TRUE(changed) << label;
      EXPECT_EQ(slice.state().flowState, c.to) << label;
    }
  }
}

TEST(WorkspaceIntentSlice, WhatEachStepKeepsAndClears) {
  WorkspaceIntentSlice slice = sliceAt("error_with_plan");
  EXPECT_EQ(slice.state().error, "disk full");
  ASSERT_TRUE(slice.state().currentPlan.has_value()) << "a failed apply keeps the plan";
  EXPECT_EQ(slice.toJson()["currentPlan"], kPlan) << "the plan is kept exactly as built";
  // Three steps back undo one layer each: the first drops the error and keeps the plan, the second
  // drops the plan and keeps the path, the third drops the path and keeps the intent. Swapping
  // these checks would test the wrong layer.
  slice.reduce({"workspaceIntent/goBack"});
  EXPECT_FALSE(slice.state().error.has_value());
  slice.reduce({"workspaceIntent/goBack"});
  EXPECT_FALSE(slice.state().currentPlan.has_value());
  EXPECT_EQ(slice.state().selectedPath, "/home/ana/api");
  slice.reduce({"workspaceIntent/goBack"});
  EXPECT_FALSE(slice.state().selectedPath.has_value());
  EXPECT_EQ(slice.state().selectedIntent, "init");

  WorkspaceIntentSlice failed = sliceAt("preview");
  // Unlike a failed apply, a failed plan discards the plan, even one already shown in preview. The
  // null payload is accepted.
  failed.reduce({"workspaceIntent/planFailed", nullptr});
  EXPECT_FALSE(failed.state().currentPlan.has_value());
  EXPECT_TRUE(failed.toJson()["error"].is_null()) << "no message: the dialog shows its own";

  WorkspaceIntentSlice reopened = sliceAt("error_with_plan");
  // The result leaves out three members, which come back as 0 skipped operations, no errors and an
  // empty workspace path. Opening the dialog again clears the intent, path, plan and error of the
  // last round but keeps this result.
  reopened.reduce({"workspaceIntent/applySuccess",
                   Json{{"success", true}, {"planId", "plan-1"}, {"appliedOperations", 4}}});
  reopened.reduce({"workspaceIntent/openModal"});
  const Json state = reopened.toJson();
  EXPECT_TRUE(state["isModalOpen"]);
  EXPECT_TRUE(state["selectedIntent"].is_null());
  EXPECT_TRUE(state["selectedPath"].is_null());
  EXPECT_TRUE(state["currentPlan"].is_null());
  EXPECT_TRUE(state["error"].is_null());
  EXPECT_EQ(
      state["lastApplyResult"].dump(),
      R"({"success":true,"planId":"plan-1","appliedOperations":4,"skippedOperations":0,"errors":[],"workspacePath":""})");
}

TEST(WorkspaceIntentSlice, OptionsAndSessionBackups) {
  WorkspaceIntentSlice slice;
  slice.reduce({"workspaceIntent/toggleAutosync"});
  slice.reduce({"workspaceIntent/toggleStartFresh"});
  // The payload is a partial update: it names the policy alone, so the two flags toggled just
  // before must survive it.
  slice.reduce({"workspaceIntent/updatePlanOptions", Json{{"overwritePolicy", "overwrite"}}});
  EXPECT_EQ(slice.toJson()["planOptions"],
            Json::parse(R"({"autosync": true, "startFreshInApp": false,
                            "overwritePolicy": "overwrite"})"));
  EXPECT_FALSE(slice.reduce({"workspaceIntent/updatePlanOptions", Json{{"autosync", "yes"}}}));

  // Backups are kept newest first and at most five: after b1 to b7 are added, b1 and b2 have
  // dropped off the end.
  for (int i = 1; i <= 7; ++i) {
    slice.reduce({"workspaceIntent/addSessionBackup", Json{{"id", "b" + std::to_string(i)}}});
  }
  std::vector<std::string> ids;
  for (const auto& backup : slice.state().sessionBackups) ids.push_back(backup["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"b7", "b6", "b5", "b4", "b3"}));
  // Removal goes by id, here from the middle of the list, leaving four.
  slice.reduce({"workspaceIntent/removeSessionBackup", "b5"});
  EXPECT_EQ(slice.state().sessionBackups.size(), 4U);
  slice.reduce({"workspaceIntent/clearSessionBackups"});
  EXPECT_TRUE(slice.state().sessionBackups.empty());

  slice.reduce({"workspaceIntent/openModal"});
  slice.reduce({"workspaceIntent/reset"});
  // Reset goes further than closing the dialog: the plan options changed above must be back at
  // their defaults too.
  EXPECT_EQ(slice.state(), WorkspaceIntentState{});
}

TEST(WorkspaceIntentSlice, PlanChecksum) {
  struct Case {
    const char* intent;
    std::string targetPath;
    std::size_t operations;
    std::int64_t createdAt;
    const char* checksum;
  };
  // The expected texts are fixed, so a change to the hashing, the escaping or the hex output shows
  // up here. In the last path the literal is split after \x01 because a hex escape takes in all
  // hex digits that follow, and the letter c is one.
  const std::vector<Case> cases = {
      {"init", "/home/ana/api", 4, 1700000000000, "13eaf50d"},  // positive hash
      {"export", "/tmp/Vorlent Workspace", 0, 1, "39d8acc8"},   // negative hash: absolute value
      {"init", "", 0, 0, "44bdd23d"},
      // Escaped quotes and backslashes, a two-byte letter and a character outside the BMP,
      // which counts as two UTF-16 code units.
      {"import", "C:\\Users\\\xC3\xA9\"q\"/\xF0\x9F\x98\x80", 12, 1712345678901, "1c71ebf2"},
      {"init",
       "a\tb\x01"
       "c",
       1, 5, "3fe1905d"},  // control characters escaped as JSON does
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planChecksum(c.intent, c.targetPath, c.operations, c.createdAt), c.checksum)
        << c.targetPath;
  }
  // This uses the overload that takes a whole plan, which must agree with the one taking separate
  // values: the operation count now comes from the plan's own list.
  const auto plan = readWorkspacePlan(kPlan);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(planChecksum(*plan), plan->checksum) << "one operation";
}

}  // namespace
}  // namespace vorlent::store

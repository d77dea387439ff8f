/*
 * Gives the page its commands for linking, syncing, saving and switching workspace folders. The
 * sync object does the folder work, and operations on it answer an outcome with a success flag, a
 * message and the status afterwards; a bad `mode` fails the command itself instead. Switching runs
 * in steps through the intent slice: a plan must stand there before `workspace_apply` can use it.
 * The page learns of that plan from the store's state, as `workspace_plan` itself answers null.
 */
#include "bridge/workspace_commands.h"

#include <algorithm>
#include <string>

#include "model/json_member.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/workspace_intent_slice.h"
#include "workspace/workspace_manager.h"

namespace vorlent::bridge {
namespace {

std::string modeOf(const Args& args) {
  return args.has("mode") ? args.text("mode") : "replace";
}

// A success holding null means the mode is acceptable; a failure is handed back by the handler as
// it is. A missing mode passes, as modeOf reads it as "replace", while "Merge" is refused because
// the match is exact.
Result<Json> refuseMode(const Args& args, std::string_view command) {
  const std::string mode = modeOf(args);
  if (mode == "replace" || mode == "merge") return Json(nullptr);
  return Result<Json>::failure("invalid args `mode` for command `" + std::string(command) +
                               "`: \"replace\" or \"merge\"");
}

}  // namespace

// The status is asked for while the outcome is built, so callers must have finished their
// operation first. `code` appears only when there is one.
Json WorkspaceCommands::outcome(bool success, const std::string& message,
                                const std::string& code) const {
  Json out = Json::object();
  out["success"] = success;
  out["message"] = message;
  if (!code.empty()) out["code"] = code;
  out["status"] = sync_.status();
  return out;
}

void WorkspaceCommands::registerCommands(CommandTable& table) {
  table.add("workspace_status", {}, [this](const Args&) -> Result<Json> { return sync_.status(); });

  table.add("workspace_link",
            {{"path", ArgType::Text},
             {"syncOnLink", ArgType::Boolean, true},
             {"mode", ArgType::Text, true}},
            [this](const Args& args) -> Result<Json> {
              if (auto refused = refuseMode(args, "workspace_link"); !refused) return refused;
              const workspace::LinkResult linked =
                  sync_.link(args.text("path"), args.boolean("syncOnLink", true), modeOf(args));
              Json out =
                  outcome(linked.success, linked.success ? "Workspace linked" : linked.error);
              // Sent only when true, so a reader must take a missing member as false.
              if (linked.needsInitialization) out["needsInitialization"] = true;
              return out;
            });

  table.add("workspace_unlink", {{"saveFirst", ArgType::Boolean, true}},
            [this](const Args& args) -> Result<Json> {
              const Status done = sync_.unlink(args.boolean("saveFirst", false));
              return outcome(done.ok(), done.ok() ? "Unlinked from workspace"
                                                  : (done.message().empty() ? "Failed to unlink"
                                                                            : done.message()));
            });

  table.add(
      "workspace_sync", {{"mode", ArgType::Text, true}}, [this](const Args& args) -> Result<Json> {
        if (auto refused = refuseMode(args, "workspace_sync"); !refused) return refused;
        // Checked before saving, so an unlinked workspace gets its own message and neither the
        // save nor the sync is tried.
        const auto path = sync_.linkedPath();
        if (!path) return outcome(false, "No workspace linked");
        (void)sync_.saveNow();
        const workspace::SyncResult synced = sync_.syncFromFolder(*path, {modeOf(args), false});
        if (synced.success) return outcome(true, "Synced from workspace");
        return outcome(false, synced.error.empty() ? "Sync failed" : synced.error, synced.code);
      });

  table.add("workspace_save", {}, [this](const Args&) -> Result<Json> {
    const workspace::SaveResult saved = sync_.saveNow();
    Json out = outcome(saved.success,
                       saved.success ? "Saved to workspace"
                                     : "Save failed: " + workspace::joinErrors(saved.errors, ", "));
    // The message joins the errors into one text for display; this list keeps them apart.
    if (!saved.success) out["errors"] = saved.errors;
    return out;
  });

  table.add("workspace_set_autosave", {{"enabled", ArgType::Boolean}},
            [this](const Args& args) -> Result<Json> {
              const bool on = args.boolean("enabled");
              sync_.setAutosave(on);
              return outcome(true, on ? "Autosave enabled" : "Autosave disabled");
            });

  table.add("workspace_discard", {{"reload", ArgType::Boolean, true}},
            [this](const Args& args) -> Result<Json> {
              // Reloads unless told otherwise; `workspace_apply` discards through the same call
              // without a reload.
              const Status done = sync_.discardChanges(args.boolean("reload", true));
              return outcome(done.ok(), done.ok() ? "Changes discarded" : done.message());
            });

  table.add("workspace_focus", {}, [this](const Args&) -> Result<Json> {
    const workspace::SyncResult synced = sync_.onFocus();
    if (!synced.success) return outcome(false, synced.error, synced.code);
    // A skipped sync still counts as a success, with an empty message so that there is nothing to
    // announce.
    return outcome(true, synced.skipped ? "" : "Synced from workspace");
  });

  // The manager's folder step: the chosen folder goes into the dialog's state and the plan for
  // it follows, or the reason there is none.
  table.add("workspace_plan", {{"path", ArgType::Text}}, [this](const Args& args) -> Result<Json> {
    store::Store& store = sync_.store();
    const std::string path = args.text("path");
    (void)store.dispatch(store::Action("workspaceIntent/selectFolder", path));
    const auto& intent = store.get<store::WorkspaceIntentSlice>().state();
    // The state decides, not the result of the dispatch: unless the slice is now planning for this
    // very path with an intent chosen, there is no plan to build and the handler stops here.
    if (intent.flowState != "planning" || intent.selectedPath != path || !intent.selectedIntent) {
      return Json(nullptr);
    }
    auto plan = workspace::buildPlan(*intent.selectedIntent, path, intent.planOptions,
                                     store.get<store::CollectionSlice>().state().collections,
                                     store.get<store::EnvironmentSlice>().state().environments,
                                     sync_.nowMs());
    // The reason travels through the store as `planFailed`; the reply is null whether or not a
    // plan was built.
    if (!plan) {
      (void)store.dispatch(store::Action("workspaceIntent/planFailed", plan.message()));
      return Json(nullptr);
    }
    (void)store.dispatch(store::Action("workspaceIntent/planReady", Json(plan.value())));
    return Json(nullptr);
  });

  // Apply Changes: the pre-switch check, then the plan's intent with the options as they stand.
  // When the check fails the reply asks the user first; `discardUnsaved` is the yes.
  table.add(
      "workspace_apply", {{"discardUnsaved", ArgType::Boolean, true}},
      [this](const Args& args) -> Result<Json> {
        store::Store& store = sync_.store();
        (void)store.dispatch(store::Action("workspaceIntent/confirmApply"));
        const auto& intent = store.get<store::WorkspaceIntentSlice>().state();
        // Covers a missing plan as well as a slice that is not in the "applying" state after the
        // dispatch. The sync object has not been asked for anything yet.
        if (intent.flowState != "applying" || !intent.currentPlan) {
          return Json{{"outcome", "refused"}, {"message", "Nothing to apply"}};
        }
        const workspace::PreSwitchCheck check = sync_.preSwitchCheck();
        if (!check.safe) {
          // A call that does not pass the check stops here with the question for the user. Calling
          // again with `discardUnsaved` true takes the other way, which drops the changes and goes
          // on to apply the plan.
          if (!args.boolean("discardUnsaved", false)) {
            const workspace::SwitchQuestion ask = workspace::switchQuestion(check);
            return Json{
                {"outcome", "confirm"}, {"message", ask.refusal}, {"question", ask.question}};
          }
          (void)sync_.discardChanges(false);
        }
        // Copies, because `intent` is a reference into the slice's state, and applyIntent works on
        // the same store and may change what it refers to.
        const store::WorkspacePlan plan = *intent.currentPlan;
        const store::PlanOptions options = intent.planOptions;
        const workspace::IntentOutcome applied =
            workspace::applyIntent(store, sync_, plan, options, sync_.nowMs());
        // The slice hears the result before the page does. Across the handler, `outcome` tells
        // four cases apart: refused, confirm, failed and done.
        if (!applied.success) {
          (void)store.dispatch(store::Action("workspaceIntent/applyFailed", applied.error));
          return Json{{"outcome", "failed"}, {"message", applied.error}};
        }
        (void)store.dispatch(store::Action("workspaceIntent/applySuccess", Json(applied.result)));
        return Json{{"outcome", "done"}, {"message", applied.notice}};
      });

  // A fresh start keeps what the store held as a session backup; this brings one back. Not while
  // a folder is linked: autosave would write the old session into that folder's project.
  table.add("workspace_restore_session_backup", {{"id", ArgType::Text}},
            [this](const Args& args) -> Result<Json> {
              if (sync_.isLinked()) {
                return outcome(false,
                               "Unlink the workspace folder before restoring a session backup");
              }
              store::Store& store = sync_.store();
              const auto& backups = store.get<store::WorkspaceIntentSlice>().state().sessionBackups;
              const std::string id = args.text("id");
              // Entries whose id is missing or not text are passed over instead of causing an
              // error, and the first match is taken.
              const auto found = std::find_if(backups.begin(), backups.end(), [&](const Json& b) {
                const Json* backupId = model::member(b, "id");
                return backupId != nullptr && backupId->is_string() && *backupId == id;
              });
              if (found == backups.end()) return outcome(false, "Session backup not found");
              // Parsed before the store is changed, so a backup that cannot be read leaves the
              // current session as it was.
              const auto backup = workspace::parseSessionBackup(*found);
              if (!backup) return outcome(false, "The session backup cannot be read");
              workspace::restoreSessionBackup(store, *backup);
              // Three collections and one environment give "Restored 3 collection(s) and 1
              // environment(s) from the session backup".
              return outcome(true, "Restored " + std::to_string(backup->collections.size()) +
                                       " collection(s) and " +
                                       std::to_string(backup->environments.size()) +
                                       " environment(s) from the session backup");
            });

  table.add("workspace_pre_switch_check", {}, [this](const Args&) -> Result<Json> {
    // The same check that `workspace_apply` makes, but only reported: this handler discards
    // nothing and applies nothing.
    const workspace::PreSwitchCheck check = sync_.preSwitchCheck();
    return Json{
        {"safe", check.safe}, {"reason", check.reason}, {"previousState", check.previousState}};
  });
}

}  // namespace vorlent::bridge

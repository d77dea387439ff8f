/*
 * Keeps pages in step with the store: a mirror collects what changed, and that goes out as one
 * event per batch. The dispatch command publishes at once and carries the same changes in its
 * reply, while other dispatches publish through a task posted to the executor. Notices wait in a
 * list until the first snapshot takes them along.
 */
#include "bridge/store_commands.h"

#include <utility>

#include "engine/derived_views.h"
#include "store/wire_contract.h"

namespace vorlent::bridge {

StoreBridge::StoreBridge(store::Store& store, EventSink& events, store::Executor& executor,
                         const store::WireContract& contract)
    : store_(store), events_(events), executor_(executor), contract_(contract), mirror_(store) {
  engine::deriveViews(mirror_, store_);
  store_.subscribe([this](const store::Action&) {
    // One posted task covers a burst of dispatches. The flag is cleared before publishing, so a
    // dispatch made meanwhile schedules its own task.
    if (publishScheduled_) return;
    publishScheduled_ = true;
    executor_.post([this] {
      publishScheduled_ = false;
      publish();
    });
  });
}

Json StoreBridge::publish() {
  // After a dispatch command has published, the task posted for the same action finds null here
  // and emits nothing, unless more has changed.
  Json changes = mirror_.takeChanges();
  if (!changes.is_null()) events_.emit("state", changes);
  return changes;
}

void StoreBridge::notify(const std::string& level, const std::string& message,
                         std::optional<int> durationSeconds) {
  Json notice{{"level", level}, {"message", message}};
  if (durationSeconds) notice["duration"] = *durationSeconds;
  if (!pageConnected_) {
    pendingNotices_.push_back(std::move(notice));
    return;
  }
  events_.emit("notification", notice);
}

void StoreBridge::registerCommands(CommandTable& table) {
  table.add("store_snapshot", {}, [this](const Args&) {
    Json snapshot = mirror_.snapshot();
    // From now on notify() emits at once instead of queueing.
    pageConnected_ = true;
    if (!pendingNotices_.empty()) {
      snapshot["notices"] = std::move(pendingNotices_);
      pendingNotices_ = Json::array();
    }
    return Result<Json>(std::move(snapshot));
  });
  table.add("dispatch", {{"action", ArgType::Object}}, [this](const Args& args) -> Result<Json> {
    const Json& action = args.json("action");
    auto type = action.find("type");
    if (type == action.end() || !type->is_string() || type->get<std::string>().empty()) {
      return Result<Json>::failure(
          "invalid args `action` for command `dispatch`: an action needs a text `type`");
    }
    // An action without a payload goes on with null, and the contract decides whether that will
    // do.
    auto payload = action.find("payload");
    store::Action intent(type->get<std::string>(),
                         payload == action.end() ? Json(nullptr) : *payload);
    // A mistyped type or a payload of another shape would otherwise change nothing, silently.
    if (auto accepted = contract_.checkAction(intent); !accepted) {
      return Result<Json>::failure(accepted.message());
    }
    const Status applied = store_.dispatch(std::move(intent));
    // Whatever did change (follow-up actions, other slices) still reaches every page.
    Json changes = publish();
    if (!applied) return Result<Json>::failure(applied.message(), applied.error().code);
    return changes;
  });
}

}  // namespace vorlent::bridge

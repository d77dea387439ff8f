/*
 * Runs actions through the command table against a store and checks both the replies and the
 * events the bridge emits. An action dispatched as a command is first held to the wire contract,
 * then applied, and its state event goes out before the reply. Changes made directly on the store
 * wait for the executor instead and are published together. The manual executor runs deferred work
 * only when a test asks for it, which makes that difference observable without timing.
 */
#include "bridge/store_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/app_store.h"
#include "store/fake_slices.h"
#include "store/manual_executor.h"
#include "store/wire_contract.h"

namespace vorlent::bridge {
namespace {

struct RecordingSink : EventSink {
  // Kept in order of arrival. The name is copied into a string because a string_view doesn't own
  // its characters.
  std::vector<std::pair<std::string, Json>> events;
  void emit(std::string_view event, const Json& payload) override {
    events.emplace_back(std::string(event), payload);
  }
};

class StoreCommandsTest : public ::testing::Test {
 protected:
  StoreCommandsTest()
      : app(store::createAppStore()), store(app.store.get()), bridge(*store, sink, executor) {
    bridge.registerCommands(table);
  }
  // The order of these members matters: the bridge is constructed with the store, the sink and the
  // executor, so they are declared before it and outlive it.
  store::AppStore app;
  store::Store* store;
  RecordingSink sink;
  store::ManualExecutor executor;
  StoreBridge bridge;
  CommandTable table;
};

TEST_F(StoreCommandsTest, DispatchAnswersAfterTheStateEventWithTheSameChanges) {
  const auto snapshot = table.call("store_snapshot", Json::object());
  ASSERT_TRUE(snapshot.ok());
  EXPECT_EQ(snapshot.value()["state"]["ui"]["theme"], "light");

  // Records how many events had been emitted at the moment the reply ran, which the final state of
  // the sink alone could not show.
  std::vector<std::string> order;
  table.dispatch(
      "dispatch", {{"action", {{"type", "ui/setTheme"}, {"payload", "dark"}}}},
      [&](const Result<Json>& reply) {
        order.push_back("reply after " + std::to_string(sink.events.size()) + " event(s)");
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply.value()["slices"]["ui"]["theme"], "dark");
      });
  // The single entry also shows that the callback ran exactly once, before dispatch returned and
  // without the executor running.
  EXPECT_EQ(order, std::vector<std::string>{"reply after 1 event(s)"});
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].first, "state");
  EXPECT_EQ(sink.events[0].second["revisions"]["ui"], 1);

  // Lets any work still queued for this change run; it must not publish the same change a second
  // time.
  executor.runPending();
  EXPECT_EQ(sink.events.size(), 1U) << "the batch was already published";
}

TEST_F(StoreCommandsTest, ChangesMadeByTheCoreArePublishedOncePerBatch) {
  // These calls bypass the command table, so no reply forces an early publication. The two changes
  // collapse into one event that carries only the final url, "b".
  store->dispatch({"request/setUrl", "a"});
  store->dispatch({"request/setUrl", "b"});
  EXPECT_TRUE(sink.events.empty());
  executor.runPending();
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].second["slices"]["request"]["url"], "b");
}

TEST_F(StoreCommandsTest, MalformedActionsAreRejected) {
  // The first action is an object without a `type`, the second is not an object at all. Both
  // errors name the argument and the command, but each gives its own reason.
  EXPECT_EQ(table.call("dispatch", {{"action", {{"payload", 1}}}}).message(),
            "invalid args `action` for command `dispatch`: an action needs a text `type`");
  EXPECT_EQ(table.call("dispatch", {{"action", "ui/setTheme"}}).message(),
            "invalid args `action` for command `dispatch`: expected an object, got string");
}

// The page's intents are held to the schema its types come from: a mistyped action or a
// payload of another shape is refused with the reason, before any slice sees it.
TEST_F(StoreCommandsTest, RefusesAnIntentTheSchemaDoesNotDeclare) {
  // The cases cover an unknown action name, a payload of the wrong type, a wrong field inside an
  // object payload, and a payload where none is declared. For the nested field the message gives
  // its path, `/value`.
  const struct {
    Json action;
    const char* refusal;
  } cases[] = {
      {{{"type", "request/setUrll"}, {"payload", "https://a.test"}},
       "unknown action `request/setUrll`"},
      {{{"type", "nobody/handles"}}, "unknown action `nobody/handles`"},
      {{{"type", "request/setUrl"}, {"payload", {{"url", "https://a.test"}}}},
       "invalid payload for `request/setUrl`: payload must be a string"},
      {{{"type", "request/addHeader"}, {"payload", {{"key", "Accept"}, {"value", 1}}}},
       "invalid payload for `request/addHeader`: /value must be a string or null"},
      {{{"type", "ui/toggleSidebar"}, {"payload", true}},
       "invalid payload for `ui/toggleSidebar`: payload must be null"},
  };
  // Taken before the refused actions, so the comparison after the loop covers the revisions of all
  // slices, not just those named in the cases.
  const auto revisionsBefore = table.call("store_snapshot", Json::object()).value()["revisions"];
  for (const auto& c : cases) {
    const auto reply = table.call("dispatch", {{"action", c.action}});
    // An action that is wrongly let through shows up as "accepted" against the expected refusal,
    // and the loop still goes on to the remaining cases.
    EXPECT_EQ(reply.ok() ? "accepted" : reply.message(), c.refusal) << c.action.dump();
  }
  EXPECT_EQ(table.call("store_snapshot", Json::object()).value()["revisions"], revisionsBefore)
      << "a refused intent reaches no slice";
  // An event could still be waiting in the executor, so the sink is checked only after the queue
  // has run.
  executor.runPending();
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(StoreCommandsTest, AnIntentWithoutPayloadIsAccepted) {
  // A missing payload counts as null here: the same action with the payload `true` is refused.
  const auto reply = table.call("dispatch", {{"action", {{"type", "ui/toggleSidebar"}}}});
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(reply.value()["slices"]["ui"]["sidebarCollapsed"], true);
}

// What the page reads is what its generated types say: the snapshot, the dispatch reply and
// the state event carry exactly the declared shapes.
TEST_F(StoreCommandsTest, RepliesAndEventsMatchTheSchema) {
  const auto& contract = store::WireContract::embedded();
  const auto snapshot = table.call("store_snapshot", Json::object());
  ASSERT_TRUE(snapshot.ok());
  EXPECT_TRUE(contract.checkCommandReply("store_snapshot", snapshot.value()).ok())
      << contract.checkCommandReply("store_snapshot", snapshot.value()).message();

  // Adding a header changes the state, so this reply carries changed slices. The next action
  // changes nothing and is answered with null, and the contract has to accept both shapes.
  const auto changed = table.call(
      "dispatch",
      {{"action",
        {{"type", "request/addHeader"}, {"payload", {{"key", "Accept"}, {"value", "*/*"}}}}}});
  ASSERT_TRUE(changed.ok()) << changed.message();
  EXPECT_TRUE(contract.checkCommandReply("dispatch", changed.value()).ok())
      << contract.checkCommandReply("dispatch", changed.value()).message();
  const auto unchanged =
      table.call("dispatch", {{"action", {{"type", "request/clearSourceInfo"}}}});
  ASSERT_TRUE(unchanged.ok()) << unchanged.message();
  EXPECT_TRUE(unchanged.value().is_null());
  EXPECT_TRUE(contract.checkCommandReply("dispatch", unchanged.value()).ok());

  // Called before the loop, so whatever it emits is held to the contract along with the state
  // event from the header change.
  bridge.notify("warning", "Saved state was damaged", 8);
  // Without this guard the loop would pass on an empty list and check nothing.
  ASSERT_FALSE(sink.events.empty());
  for (const auto& [event, payload] : sink.events) {
    const Status status = contract.checkEvent(event, payload);
    EXPECT_TRUE(status.ok()) << event << ": " << status.message();
  }
}

// Builds its own store around a single ListSlice, because the case needs an action that passes the
// contract and then fails while being applied.
TEST(StoreCommandsFailure, AnActionASliceCannotApplyIsAnErrorReplyAndChangesNothing) {
  std::vector<std::unique_ptr<store::SliceBase>> slices;
  slices.push_back(std::make_unique<store::testing::ListSlice>());
  store::Store store(std::move(slices));
  store.onFailure([](const store::Action&, const std::string&) {});
  RecordingSink sink;
  store::ManualExecutor executor;
  // The contract has to declare `list/appendThenFail` with an integer payload. Otherwise the
  // bridge would refuse the action as unknown, and the slice's own failure would never be reached.
  const auto contract = store::WireContract::load(
      {{"slices.json", R"({"$defs": {"AppState": {"properties": {"list": {}}}}})"},
       {"actions/list.json", R"({"actions": {"list/appendThenFail": {"type": "integer"}}})"}});
  ASSERT_TRUE(contract.ok()) << contract.message();
  StoreBridge bridge(store, sink, executor, contract.value());
  CommandTable table;
  bridge.registerCommands(table);

  const auto reply =
      table.call("dispatch", {{"action", {{"type", "list/appendThenFail"}, {"payload", 3}}}});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.message(),
            "The action list/appendThenFail could not be applied to list; nothing was changed");
  executor.runPending();
  EXPECT_TRUE(sink.events.empty()) << "no state event for a change that did not happen";
  const auto snapshot = table.call("store_snapshot", Json::object());
  ASSERT_TRUE(snapshot.ok());
  // The payload 3 must leave no trace: the list is still empty and its revision is still 0, so the
  // failed action was not counted as a change.
  EXPECT_EQ(snapshot->at("state").at("list").at("items"), Json::array());
  EXPECT_EQ(snapshot->at("revisions").at("list"), 0);
}

}  // namespace
}  // namespace vorlent::bridge

#include "bridge/store_commands.h"

#include <gtest/gtest.h>

#include "store/fake_slices.h"
#include "store/manual_executor.h"

namespace vorlent::bridge {
namespace {

struct RecordingSink : EventSink {
  std::vector<std::pair<std::string, Json>> events;
  void emit(std::string_view event, const Json& payload) override {
    events.emplace_back(std::string(event), payload);
  }
};

class StoreCommandsTest : public ::testing::Test {
 protected:
  StoreCommandsTest() : store(store::testing::makeStore()), bridge(*store, sink, executor) {
    bridge.registerCommands(table);
  }
  std::unique_ptr<store::Store> store;
  RecordingSink sink;
  store::ManualExecutor executor;
  StoreBridge bridge;
  CommandTable table;
};

TEST_F(StoreCommandsTest, DispatchAnswersAfterTheStateEventWithTheSameChanges) {
  const auto snapshot = table.call("store_snapshot", Json::object());
  ASSERT_TRUE(snapshot.ok());
  EXPECT_EQ(snapshot.value()["state"]["ui"]["theme"], "light");

  std::vector<std::string> order;
  table.dispatch(
      "dispatch", {{"action", {{"type", "ui/set"}, {"payload", {{"theme", "dark"}}}}}},
      [&](const Result<Json>& reply) {
        order.push_back("reply after " + std::to_string(sink.events.size()) + " event(s)");
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply.value()["slices"]["ui"]["theme"], "dark");
      });
  EXPECT_EQ(order, std::vector<std::string>{"reply after 1 event(s)"});
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].first, "state");
  EXPECT_EQ(sink.events[0].second["revisions"]["ui"], 1);

  executor.runPending();
  EXPECT_EQ(sink.events.size(), 1U) << "the batch was already published";
}

TEST_F(StoreCommandsTest, ChangesMadeByTheCoreArePublishedOncePerBatch) {
  store->dispatch({"request/set", {{"url", "a"}}});
  store->dispatch({"request/set", {{"url", "b"}}});
  EXPECT_TRUE(sink.events.empty());
  executor.runPending();
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].second["slices"]["request"]["url"], "b");
}

TEST_F(StoreCommandsTest, MalformedActionsAreRejected) {
  EXPECT_EQ(table.call("dispatch", {{"action", {{"payload", 1}}}}).message(),
            "invalid args `action` for command `dispatch`: an action needs a text `type`");
  EXPECT_EQ(table.call("dispatch", {{"action", "ui/set"}}).message(),
            "invalid args `action` for command `dispatch`: expected an object, got string");
  EXPECT_TRUE(table.call("dispatch", {{"action", {{"type", "nobody/handles"}}}}).value().is_null());
}

TEST(StoreCommandsFailure, AnActionASliceCannotApplyIsAnErrorReplyAndChangesNothing) {
  std::vector<std::unique_ptr<store::SliceBase>> slices;
  slices.push_back(std::make_unique<store::testing::ListSlice>());
  store::Store store(std::move(slices));
  store.onFailure([](const store::Action&, const std::string&) {});
  RecordingSink sink;
  store::ManualExecutor executor;
  StoreBridge bridge(store, sink, executor);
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
  EXPECT_EQ(snapshot->at("state").at("list").at("items"), Json::array());
  EXPECT_EQ(snapshot->at("revisions").at("list"), 0);
}

}  // namespace
}  // namespace vorlent::bridge

/*
 * Feeds actions and stored JSON to a RecentsSlice and checks the list it keeps. The fixture gives
 * the slice a clock that reads a plain member, so timestamps can be predicted. Items go in through
 * add, one tick apart, and ids reduces the list to its ids, newest first, for order checks. The
 * cases cover the item cap, identity, refused payloads and restoring.
 */
#include "store/recents_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

class RecentsTest : public ::testing::Test {
 protected:
  std::int64_t now = 1000;
  // Captures this rather than the number, so the slice sees each later change of now.
  RecentsSlice slice{[this] { return now; }};

  void add(const std::string& id, const std::string& type = "request") {
    // The tick comes before the action, so the first item is stamped 1001 and later ones rise by
    // one.
    ++now;
    slice.reduce({"recents/addRecentItem", Json{{"id", id}, {"type", type}, {"name", id}}});
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& item : slice.state().items) out.push_back(item.id);
    return out;
  }
};

TEST_F(RecentsTest, InitialStateAndItemShape) {
  EXPECT_EQ(slice.toJson(), Json::parse(R"({"items": [], "maxItems": 10})"));
  slice.reduce({"recents/addRecentItem", Json{{"subtitle", "Users API"},
                                              {"name", "List"},
                                              {"type", "request"},
                                              {"id", "r1"},
                                              {"timestamp", 5}}});
  // reduce was called directly, without the tick in add, so the clock still reads 1000.
  EXPECT_EQ(slice.toJson()["items"][0].dump(),
            R"({"id":"r1","type":"request","name":"List","subtitle":"Users API","timestamp":1000})")
      << "members in record order, time from the clock, not the payload";
}

TEST_F(RecentsTest, EleventhItemDropsTheOldestAndReAddingMovesToFront) {
  for (int i = 1; i <= 11; ++i) add("r" + std::to_string(i));
  ASSERT_EQ(slice.state().items.size(), 10U);
  EXPECT_EQ(slice.state().items.front().id, "r11");
  EXPECT_EQ(slice.state().items.back().id, "r2") << "r1 was the oldest";

  // r5 is already listed, so the count stays at 10 and r2 survives; a second entry for r5 would
  // have pushed r2 out.
  add("r5");
  EXPECT_EQ(ids(), (std::vector<std::string>{"r5", "r11", "r10", "r9", "r8", "r7", "r6", "r4", "r3",
                                             "r2"}));
  EXPECT_EQ(slice.state().items.front().timestamp, now);
}

TEST_F(RecentsTest, IdentityIsIdAndType) {
  add("x", "collection");
  add("x", "environment");
  add("x", "collection");
  ASSERT_EQ(slice.state().items.size(), 2U);
  EXPECT_EQ(slice.state().items[0].type, "collection");
  EXPECT_EQ(slice.state().items[1].type, "environment");

  slice.reduce({"recents/removeRecentItem", Json{{"id", "x"}, {"type", "environment"}}});
  ASSERT_EQ(slice.state().items.size(), 1U);
  EXPECT_EQ(slice.state().items[0].type, "collection");
}

TEST_F(RecentsTest, SetMaxItemsTrimsAndInvalidActionsChangeNothing) {
  for (int i = 1; i <= 5; ++i) add("r" + std::to_string(i));
  slice.reduce({"recents/setMaxItems", 3});
  EXPECT_EQ(ids(), (std::vector<std::string>{"r5", "r4", "r3"}));
  EXPECT_EQ(slice.toJson()["maxItems"], 3);

  const Json before = slice.toJson();
  // The refused payloads are a negative limit, a limit given as text, an item type that is not
  // accepted, an item without a name, and a removal whose type differs from the stored r5.
  const std::vector<Action> ignored = {
      {"recents/setMaxItems", -1},
      {"recents/setMaxItems", "5"},
      {"recents/addRecentItem", Json{{"id", "f"}, {"type", "folder"}, {"name", "F"}}},
      {"recents/addRecentItem", Json{{"id", "f"}, {"type", "request"}}},
      {"recents/removeRecentItem", Json{{"id", "r5"}, {"type", "history"}}},
  };
  for (const auto& action : ignored) {
    EXPECT_FALSE(slice.reduce(action)) << action.type << " " << action.payload.dump();
    EXPECT_EQ(slice.toJson(), before) << action.type << " " << action.payload.dump();
  }

  slice.reduce({"recents/clearRecents"});
  EXPECT_TRUE(slice.state().items.empty());
}

TEST_F(RecentsTest, RestoreKeepsStoredTimestampsAndSkipsUnreadableItems) {
  // Unusable entries are skipped one by one and do not fail the restore. The stored JSON has no
  // maxItems, so the default of 10 stays.
  ASSERT_TRUE(slice.restoreFrom(Json::parse(R"({"items": [
      {"id": "a", "type": "history", "name": "A", "timestamp": 77},
      {"id": "b", "type": "bogus", "name": "B", "timestamp": 78},
      "junk"
  ]})")));
  EXPECT_EQ(slice.toJson(), Json::parse(R"({"items": [{"id": "a", "type": "history", "name": "A",
                                       "timestamp": 77}], "maxItems": 10})"));
}

}  // namespace
}  // namespace vorlent::store

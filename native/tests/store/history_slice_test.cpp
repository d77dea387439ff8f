/*
 * Tests the history slice, which keeps sent requests newest first, up to a limit. Adding an entry
 * works out the body size, then empties the body unless the payload asks to keep it. Later actions
 * find an entry by id to edit or delete it. Restoring takes stored entries in older shapes, fills
 * in what they lack and drops those it can't read. Expected indexes in these tests depend on the
 * newest-first order.
 */
#include "store/history_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

// A complete payload for adding an entry. `bodySize` is 0 here, so a right size in the result must
// have been worked out by the slice.
Json entry(const std::string& id, const std::string& body = "{\"ok\":true}") {
  return Json{{"id", id},
              {"timestamp", 1700000000000},
              {"request",
               {{"method", "GET"}, {"url", "https://api.test/" + id}, {"headers", Json::object()}}},
              {"response",
               {{"body", body},
                {"metadata",
                 {{"status", 200},
                  {"time_ms", 12},
                  {"headers", {{"content-type", "application/json"}}},
                  {"size_bytes", body.size()}}}}},
              {"bodySize", 0},
              {"duration", 12},
              {"status", 200}};
}

// Ids in stored order, so that one comparison checks both which entries remain and how they are
// ordered.
std::vector<std::string> ids(const HistorySlice& slice) {
  std::vector<std::string> out;
  for (const auto& e : slice.state().entries) out.push_back(e.id);
  return out;
}

TEST(HistorySlice, AddStripsTheBodyAndSizesItByUtf8Bytes) {
  struct Case {
    const char* label;
    std::string body;
    std::int64_t size;
  };
  // Sizes are UTF-8 bytes, not characters: é is one character but two bytes, the emoji is one
  // character but four. The lone byte FF can't occur in UTF-8 and counts as the replacement
  // character, which takes three bytes.
  const std::vector<Case> cases = {
      {"ascii", "hello", 5},
      {"two-byte letter", "\xC3\xA9", 2},
      {"astral character", "\xF0\x9F\x98\x80", 4},
      {"empty", "", 0},
      {"ill-formed byte counts as U+FFFD", "\xFF", 3},
  };
  for (const auto& c : cases) {
    HistorySlice slice;
    Json payload = entry("e1", c.body);
    payload["bodySize"] = 999;  // whatever the caller says
    ASSERT_TRUE(slice.reduce({"history/addHistoryEntry", payload})) << c.label;
    const Json stored = slice.toJson()["entries"][0];
    EXPECT_EQ(stored["bodySize"], c.size) << c.label;
    EXPECT_EQ(stored["response"]["body"], "") << c.label;
    // Only the body is emptied. The metadata, with its own `size_bytes`, must come through
    // unchanged.
    EXPECT_EQ(stored["response"]["metadata"], payload["response"]["metadata"]) << c.label;
  }
}

TEST(HistorySlice, CallerSizeOfAnyKindIsIgnored) {
  HistorySlice slice;
  Json payload = entry("e1", "abc");
  // The wrong type must not get the entry refused, since the value is replaced anyway: "abc" gives
  // 3.
  payload["bodySize"] = "unknown";
  ASSERT_TRUE(slice.reduce({"history/addHistoryEntry", payload}));
  EXPECT_EQ(slice.state().entries[0].bodySize, 3);
}

TEST(HistorySlice, SkipBodyStripKeepsTheBodyButIsNotStored) {
  HistorySlice slice;
  Json payload = entry("e1", "kept");
  // The flag steers this one action and is not part of the entry, so it must not turn up in the
  // stored JSON.
  payload["skipBodyStrip"] = true;
  slice.reduce({"history/addHistoryEntry", payload});
  const Json stored = slice.toJson()["entries"][0];
  EXPECT_EQ(stored["response"]["body"], "kept");
  EXPECT_EQ(stored["bodySize"], 4);
  EXPECT_FALSE(stored.contains("skipBodyStrip"));
}

TEST(HistorySlice, FailedSendHasNullResponseAndZeroSize) {
  HistorySlice slice;
  Json payload = entry("e1");
  payload["response"] = nullptr;
  payload["status"] = nullptr;
  payload["error"] = "Network error";
  slice.reduce({"history/addHistoryEntry", payload});
  // Comparing the whole text fixes the member order and shows that `response` and `status` are
  // written as null, while notes, tags and the favourite flag are left out until they are set.
  EXPECT_EQ(
      slice.toJson()["entries"][0].dump(),
      R"({"id":"e1","timestamp":1700000000000,"request":{"method":"GET","url":"https://api.test/e1","headers":{}},"response":null,"bodySize":0,"duration":12,"status":null,"error":"Network error"})");
}

TEST(HistorySlice, NewestFirstAndCutToMaxEntries) {
  HistorySlice slice;
  EXPECT_EQ(slice.toJson(), Json::parse(R"({"entries": [], "maxEntries": 50})"));
  // One more than the limit of 50, so the oldest entry, e1, falls off the end and e2 becomes the
  // last.
  for (int i = 1; i <= 51; ++i)
    slice.reduce({"history/addHistoryEntry", entry("e" + std::to_string(i))});
  ASSERT_EQ(slice.state().entries.size(), 50U);
  EXPECT_EQ(slice.state().entries.front().id, "e51");
  EXPECT_EQ(slice.state().entries.back().id, "e2");

  // A lower limit takes effect at once and cuts from the old end, without waiting for the next
  // entry.
  slice.reduce({"history/setMaxEntries", 3});
  EXPECT_EQ(ids(slice), (std::vector<std::string>{"e51", "e50", "e49"}));
  // A negative limit and an entry without a request are both refused, and the three entries stay
  // as they are.
  EXPECT_FALSE(slice.reduce({"history/setMaxEntries", -1}));
  EXPECT_FALSE(slice.reduce({"history/addHistoryEntry", Json{{"id", "no-request"}}}));
  EXPECT_EQ(slice.state().entries.size(), 3U);
}

TEST(HistorySlice, EditsAndDeletes) {
  HistorySlice slice;
  // The newest goes first, so the order is d, c, b, a: index 0 is d, 1 is c and 2 is b in the
  // checks below.
  for (const char* id : {"a", "b", "c", "d"}) slice.reduce({"history/addHistoryEntry", entry(id)});

  slice.reduce({"history/toggleFavorite", "b"});
  EXPECT_EQ(slice.toJson()["entries"][2]["isFavorite"], true);
  slice.reduce({"history/toggleFavorite", "b"});
  // After a second toggle the member stays, with the value false, instead of disappearing.
  EXPECT_EQ(slice.toJson()["entries"][2]["isFavorite"], false);

  slice.reduce({"history/addEntryTags", Json{{"id", "c"}, {"tags", {"x", "y"}}}});
  slice.reduce({"history/addEntryTags", Json{{"id", "c"}, {"tags", {"x"}}}});
  EXPECT_EQ(slice.toJson()["entries"][1]["tags"], Json({"x", "y", "x"})) << "duplicates allowed";
  slice.reduce({"history/removeEntryTag", Json{{"id", "c"}, {"tag", "x"}}});
  EXPECT_EQ(slice.toJson()["entries"][1]["tags"], Json({"y"})) << "every occurrence goes";

  slice.reduce({"history/updateEntryNotes", Json{{"id", "d"}, {"notes", "slow on Mondays"}}});
  EXPECT_EQ(slice.toJson()["entries"][0]["notes"], "slow on Mondays");

  EXPECT_FALSE(slice.reduce({"history/toggleFavorite", "zzz"}));
  slice.reduce({"history/deleteHistoryEntry", "a"});
  // An unknown id among the others is passed over and does not stop the rest from being deleted.
  slice.reduce({"history/bulkDeleteEntries", {"b", "d", "nope"}});
  EXPECT_EQ(ids(slice), std::vector<std::string>{"c"});
  slice.reduce({"history/clearHistory"});
  EXPECT_TRUE(slice.state().entries.empty());
}

TEST(HistorySlice, RestoreAcceptsEntriesFromOlderVersions) {
  HistorySlice slice;
  // The first entry has a floating-point time, headers as a list and no duration or `bodySize`.
  // The second has a number as url and the third is no object, so both are dropped. The last has
  // no id.
  const Json stored = Json::parse(R"({"entries": [
    {"id": "old-1", "timestamp": 1600000000000.0,
     "request": {"method": "POST", "url": "https://a.test",
                 "headers": [{"key": "Accept", "value": "*/*", "enabled": true},
                             {"key": "X-Off", "value": "1", "enabled": false}]},
     "response": {"body": "\u00e9t\u00e9", "metadata": {"status": 201, "time_ms": 3,
                  "headers": {}, "size_bytes": 6}},
     "status": 201},
    {"id": "unreadable", "timestamp": 1, "request": {"url": 42}, "duration": 1},
    "not an entry",
    {"timestamp": 5, "request": {"url": "https://b.test"}, "response": null, "duration": 2,
     "bodySize": 17, "status": null}
  ]})");
  ASSERT_TRUE(slice.restoreFrom(stored));
  ASSERT_EQ(slice.state().entries.size(), 2U) << "unreadable entries dropped, the rest kept";
  const auto& first = slice.state().entries[0];
  EXPECT_EQ(first.timestamp, 1600000000000);
  EXPECT_EQ(first.duration, 0);
  // "été" is 2 + 1 + 2 = 5 bytes. The `size_bytes` of 6 in the metadata is not used for this.
  EXPECT_EQ(first.bodySize, 5) << "missing size worked out from the stored body";
  // The older list form becomes an object, and the header that was switched off is left out.
  EXPECT_EQ(slice.toJson()["entries"][0]["request"]["headers"], Json({{"Accept", "*/*"}}));
  const auto& second = slice.state().entries[1];
  EXPECT_EQ(second.id.size(), 36U) << "an entry without id gets one";
  // There is no body to measure here, so the stored size is kept.
  EXPECT_EQ(second.bodySize, 17);
  EXPECT_EQ(slice.state().maxEntries, 50);

  // A value that is not an object is refused, and the entries restored before it stay.
  EXPECT_FALSE(slice.restoreFrom("garbage"));
  EXPECT_EQ(slice.state().entries.size(), 2U);
}

}  // namespace
}  // namespace vorlent::store

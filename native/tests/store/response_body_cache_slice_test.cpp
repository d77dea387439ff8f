/*
 * Fills a ResponseBodyCacheSlice with bodies of chosen sizes and checks which ones survive its
 * bounds on count and total bytes. Bodies go in through cache, and expectConsistent then compares
 * the stored bodies, their order, their sizes and the running total, which have to change
 * together. The order runs newest first, so eviction takes from the back. Other cases lower the
 * bounds, remove bodies and switch caching off and on.
 */
#include "store/response_body_cache_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

// The default byte bound of 10485760 is ten of these.
constexpr std::int64_t kMiB = 1024 * 1024;

void cache(ResponseBodyCacheSlice& slice, const std::string& id, std::size_t bytes,
           char fill = 'x') {
  slice.reduce(
      {"responseBodyCache/cacheBody", Json{{"entryId", id}, {"body", std::string(bytes, fill)}}});
}

// Adds the sizes up afresh, so a running total that has drifted, for example by counting a
// replaced body twice, shows up.
std::int64_t sumOfSizes(const ResponseBodyCacheState& state) {
  std::int64_t total = 0;
  for (const auto& [id, size] : state.cacheSizes) total += size;
  return total;
}

// The three views of the cache must agree after every action.
void expectConsistent(const ResponseBodyCacheState& state) {
  EXPECT_EQ(state.cache.size(), state.cacheOrder.size());
  EXPECT_EQ(state.cacheSizes.size(), state.cacheOrder.size());
  EXPECT_EQ(state.currentCacheBytes, sumOfSizes(state));
  for (const auto& id : state.cacheOrder) EXPECT_NE(state.body(id), nullptr) << id;
}

TEST(ResponseBodyCacheSlice, InitialStateIsEmptyAndNotPersisted) {
  ResponseBodyCacheSlice slice;
  EXPECT_FALSE(slice.persisted());
  EXPECT_EQ(
      slice.toJson().dump(),
      R"({"cache":{},"cacheOrder":[],"cacheSizes":{},"maxCachedBodies":10,"maxCacheBytes":10485760,"currentCacheBytes":0,"enabled":true})");
}

TEST(ResponseBodyCacheSlice, Eviction) {
  struct Step {
    const char* id;
    std::int64_t bytes;
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
    std::vector<std::string> order;  // afterwards, newest first
  };
  // The newest body is never evicted, which is why 12 MiB may stay while alone but goes once a
  // 10-byte body follows. In the re-caching case a and b total 8 MiB, and one more byte fits;
  // counting a twice would give over 12 MiB and evict b.
  const std::vector<Case> cases = {
      {"three 4 MiB bodies: 12 MiB is over 10, the oldest goes",
       {{"a", 4 * kMiB}, {"b", 4 * kMiB}, {"c", 4 * kMiB}},
       {"c", "b"}},
      {"one body over the byte bound stays while it is alone", {{"big", 12 * kMiB}}, {"big"}},
      {"a second body then evicts it", {{"big", 12 * kMiB}, {"small", 10}}, {"small"}},
      {"the eleventh body drops the oldest",
       {{"1", 1},
        {"2", 1},
        {"3", 1},
        {"4", 1},
        {"5", 1},
        {"6", 1},
        {"7", 1},
        {"8", 1},
        {"9", 1},
        {"10", 1},
        {"11", 1}},
       {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
      {"re-caching an id moves it to the front without counting it twice",
       {{"a", 4 * kMiB}, {"b", 4 * kMiB}, {"a", 4 * kMiB}, {"c", 1}},
       {"c", "a", "b"}},
  };
  for (const auto& c : cases) {
    ResponseBodyCacheSlice slice;
    for (const auto& step : c.steps) cache(slice, step.id, static_cast<std::size_t>(step.bytes));
    EXPECT_EQ(slice.state().cacheOrder, c.order) << c.label;
    expectConsistent(slice.state());
  }
}

TEST(ResponseBodyCacheSlice, ReCachingReplacesBodyAndSizeInPlace) {
  ResponseBodyCacheSlice slice;
  cache(slice, "a", 100);
  cache(slice, "b", 10);
  // One character but two bytes in UTF-8. Sizes count bytes, so a shrinks from 100 to 2 and the
  // total from 110 to 12.
  slice.reduce({"responseBodyCache/cacheBody", Json{{"entryId", "a"}, {"body", "\xC3\xA9"}}});
  EXPECT_EQ(slice.state().currentCacheBytes, 12);
  EXPECT_EQ(slice.toJson()["cacheOrder"], Json({"a", "b"}));
  EXPECT_EQ(slice.toJson()["cacheSizes"].dump(), R"({"a":2,"b":10})");
  EXPECT_EQ(*slice.state().body("a"), "\xC3\xA9");
}

TEST(ResponseBodyCacheSlice, LoweringTheBoundsEvicts) {
  ResponseBodyCacheSlice slice;
  for (const char* id : {"a", "b", "c", "d"}) cache(slice, id, 100);
  slice.reduce({"responseBodyCache/setMaxCachedBodies", 3});
  EXPECT_EQ(slice.state().cacheOrder, (std::vector<std::string>{"d", "c", "b"}));
  // Three bodies hold 300 bytes. Dropping b leaves 200, still over 150, so eviction has to go on
  // and drop c too.
  slice.reduce({"responseBodyCache/setMaxCacheBytes", 150});
  EXPECT_EQ(slice.state().cacheOrder, (std::vector<std::string>{"d"}));
  EXPECT_EQ(slice.toJson()["maxCacheBytes"], 150);
  expectConsistent(slice.state());
  EXPECT_FALSE(slice.reduce({"responseBodyCache/setMaxCachedBodies", "5"}));
}

TEST(ResponseBodyCacheSlice, RemovingBodies) {
  ResponseBodyCacheSlice slice;
  for (const char* id : {"a", "b", "c"}) cache(slice, id, 7);
  EXPECT_TRUE(slice.reduce({"responseBodyCache/removeBody", "b"}));
  EXPECT_FALSE(slice.reduce({"responseBodyCache/removeBody", "b"}));
  EXPECT_EQ(slice.state().currentCacheBytes, 14);
  // The unknown id zzz is passed over and does not keep a from being removed.
  slice.reduce({"responseBodyCache/removeBodies", {"a", "zzz"}});
  EXPECT_EQ(slice.state().cacheOrder, std::vector<std::string>{"c"});
  expectConsistent(slice.state());
  slice.reduce({"responseBodyCache/clearCache"});
  // Equality with a default state also covers the bounds and the enabled flag, which this test
  // never changes.
  EXPECT_EQ(slice.state(), ResponseBodyCacheState{});
}

TEST(ResponseBodyCacheSlice, SwitchingOffEmptiesAndIgnoresCaching) {
  ResponseBodyCacheSlice slice;
  cache(slice, "a", 5);
  slice.reduce({"responseBodyCache/setEnabled", false});
  EXPECT_TRUE(slice.state().cache.empty());
  EXPECT_EQ(slice.state().currentCacheBytes, 0);
  EXPECT_FALSE(
      slice.reduce({"responseBodyCache/cacheBody", Json{{"entryId", "b"}, {"body", "x"}}}));
  EXPECT_TRUE(slice.state().cache.empty());

  slice.reduce({"responseBodyCache/setEnabled", true});
  // Caching works again after switching on, but a does not come back, as the next check shows.
  cache(slice, "b", 1);
  EXPECT_EQ(slice.state().cacheOrder, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace vorlent::store

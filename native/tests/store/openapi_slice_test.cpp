/*
 * Tests the slice that keeps imported API specs, the active spec, the selected operation and the
 * operation filters. These parts depend on each other: importing a spec activates it, removing the
 * active one activates another and clears the selection, and switching spec resets the filters.
 * The tests send actions through `reduce` and check that such side effects happen, and that
 * refused input changes nothing.
 */
#include "store/openapi_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

// A full spec summary. `operations` feeds `ready`, `total` and `operationCount` together, so a
// later import under the same id can be told apart by its count.
Json summary(const std::string& id, std::int64_t operations = 3) {
  return Json{
      {"id", id},
      {"displayName", "Pet Store API"},
      {"version", "1.0.0"},
      {"source", {{"type", "file"}, {"ref", "/specs/pets.yaml"}, {"originalName", "pets.yaml"}}},
      {"importedAt", "2024-05-01T10:00:00.000Z"},
      {"indexVersion", 1},
      {"engine", {{"producer", "ts"}, {"largeSpecMode", false}}},
      {"indexPath", "spec-index/" + id + ".json"},
      {"counts", {{"ready", operations}, {"warning", 0}, {"blocked", 0}, {"total", operations}}},
      {"operationCount", operations},
      {"tagCount", 1}};
}

std::vector<std::string> specIds(const OpenApiSlice& slice) {
  std::vector<std::string> out;
  for (const auto& spec : slice.state().specs) out.push_back(spec.id);
  return out;
}

TEST(OpenApiSlice, InitialStateAndSummaryShape) {
  OpenApiSlice slice;
  // The whole text is compared, so empty ids must be written as null and the members must keep
  // this order.
  EXPECT_EQ(
      slice.toJson().dump(),
      R"({"specs":[],"activeSpecId":null,"selectedOperationId":null,"filters":{"methods":[],"tag":null,"showDeprecated":true}})");
  slice.reduce({"openapi/importSpec", summary("pets__1a2b3c4d")});
  EXPECT_EQ(slice.toJson()["specs"][0], summary("pets__1a2b3c4d"));
  Json paste = summary("p");
  // A pasted spec has no file behind it. Its missing `ref` and `originalName` are left out of the
  // JSON, not written as null.
  paste["source"] = Json{{"type", "paste"}};
  slice.reduce({"openapi/importSpec", paste});
  EXPECT_EQ(slice.toJson()["specs"][1]["source"].dump(), R"({"type":"paste"})");
}

TEST(OpenApiSlice, ImportReplacesInPlaceAndActivates) {
  OpenApiSlice slice;
  slice.reduce({"openapi/importSpec", summary("a")});
  slice.reduce({"openapi/importSpec", summary("b")});
  slice.reduce({"openapi/selectOperation", "GET /pets"});
  // The same id again, now with 9 operations. It takes the place of the old summary at index 0,
  // becomes active although b was imported last, and clears the selection made while b was active.
  slice.reduce({"openapi/importSpec", summary("a", 9)});
  EXPECT_EQ(specIds(slice), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(slice.state().specs[0].operationCount, 9);
  EXPECT_EQ(slice.state().activeSpecId, "a");
  EXPECT_FALSE(slice.state().selectedOperationId.has_value());
  EXPECT_FALSE(slice.reduce({"openapi/importSpec", Json{{"displayName", "no id"}}}));
}

TEST(OpenApiSlice, RemovingTheActiveSpecActivatesTheFirstRemaining) {
  struct Case {
    const char* active;
    const char* removed;
    std::optional<std::string> activeAfter;
    bool selectionCleared;
  };
  // The first two rows remove the active spec, so the first one left takes over: a when b goes, b
  // when a goes. The third removes an inactive spec, which must leave both the active spec and the
  // selection alone.
  const std::vector<Case> cases = {
      {"b", "b", "a", true},
      {"a", "a", "b", true},
      {"c", "a", "c", false},
  };
  for (const auto& c : cases) {
    OpenApiSlice slice;
    for (const char* id : {"a", "b", "c"}) slice.reduce({"openapi/importSpec", summary(id)});
    slice.reduce({"openapi/setActiveSpec", c.active});
    // Selected after the active spec is set, so a cleared selection below can only come from the
    // removal.
    slice.reduce({"openapi/selectOperation", "op"});
    slice.reduce({"openapi/removeSpec", c.removed});
    EXPECT_EQ(slice.state().activeSpecId, c.activeAfter) << c.removed;
    EXPECT_EQ(!slice.state().selectedOperationId.has_value(), c.selectionCleared) << c.removed;
  }
  OpenApiSlice single;
  single.reduce({"openapi/importSpec", summary("only")});
  single.reduce({"openapi/removeSpec", "only"});
  // With no spec left there is nothing to activate, so the id becomes empty.
  EXPECT_FALSE(single.state().activeSpecId.has_value());
  EXPECT_FALSE(single.reduce({"openapi/removeSpec", "only"}));
}

TEST(OpenApiSlice, Filters) {
  OpenApiSlice slice;
  for (const char* id : {"a", "b"}) slice.reduce({"openapi/importSpec", summary(id)});
  slice.reduce({"openapi/toggleMethodFilter", "GET"});
  slice.reduce({"openapi/toggleMethodFilter", "POST"});
  // The second GET takes the method out again, which leaves only POST.
  slice.reduce({"openapi/toggleMethodFilter", "GET"});
  EXPECT_EQ(slice.state().filters.methods, std::vector<std::string>{"POST"});
  slice.reduce({"openapi/setTagFilter", "pets"});
  slice.reduce({"openapi/toggleShowDeprecated"});
  // Only the members given are replaced: the tag and `showDeprecated` set just before stay as they
  // were.
  slice.reduce({"openapi/setFilters", Json{{"methods", {"PUT"}}}});
  EXPECT_EQ(slice.toJson()["filters"].dump(),
            R"({"methods":["PUT"],"tag":"pets","showDeprecated":false})");
  // `methods` must be a list. The null tag beside it is not applied either, so the payload has to
  // be checked as a whole before anything changes.
  EXPECT_FALSE(slice.reduce({"openapi/setFilters", Json{{"methods", "PUT"}, {"tag", nullptr}}}));
  EXPECT_EQ(slice.state().filters.tag, "pets") << "a bad member leaves every filter alone";

  slice.reduce({"openapi/setActiveSpec", "a"});
  EXPECT_EQ(slice.state().filters, OperationFilters{}) << "switching spec resets the filters";
  EXPECT_FALSE(slice.reduce({"openapi/setActiveSpec", "missing"}));
  EXPECT_EQ(slice.state().activeSpecId, "a");

  slice.reduce({"openapi/setTagFilter", "x"});
  slice.reduce({"openapi/resetFilters"});
  EXPECT_EQ(slice.state().filters, OperationFilters{});

  slice.reduce({"openapi/clearAllSpecs"});
  EXPECT_EQ(slice.state(), OpenApiState{});
}

TEST(OpenApiSlice, RestoreDropsADanglingActiveSpec) {
  OpenApiSlice slice;
  // The second spec has a number as id and is dropped. The active id names no spec in the list, so
  // it is cleared and not moved to the first one. Filters that are missing take their defaults,
  // which is why `showDeprecated` ends up true.
  Json stored{{"specs", {summary("a"), Json{{"id", 5}}}},
              {"activeSpecId", "gone"},
              {"filters", {{"methods", {"GET"}}}}};
  ASSERT_TRUE(slice.restoreFrom(stored));
  EXPECT_EQ(specIds(slice), std::vector<std::string>{"a"});
  EXPECT_FALSE(slice.state().activeSpecId.has_value());
  EXPECT_EQ(slice.state().filters.methods, std::vector<std::string>{"GET"});
  EXPECT_TRUE(slice.state().filters.showDeprecated);
}

}  // namespace
}  // namespace vorlent::store

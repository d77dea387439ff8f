#include "store/store.h"

#include <gtest/gtest.h>

#include "fake_slices.h"
#include "store/ui_mirror.h"

namespace vorlent::store {
namespace {

TEST(Store, MiddlewareRunsInOrderAroundTheSlicesAndNestedDispatchesQueue) {
  auto store = testing::makeStore();
  std::vector<std::string> log;
  store->use([&](Store& s, const Action& a, const Next& next) {
    log.push_back("first before " + a.type);
    next(a);
    log.push_back("first after " + a.type);
    if (a.type == "ui/set") s.dispatch({"request/set", {{"url", "x"}}});
  });
  store->use([&](Store& s, const Action& a, const Next& next) {
    log.push_back("second sees theme " + s.snapshot()["ui"]["theme"].get<std::string>());
    next(a);
  });
  store->dispatch({"ui/set", {{"theme", "dark"}}});
  EXPECT_EQ(log, (std::vector<std::string>{
                     "first before ui/set", "second sees theme light", "first after ui/set",
                     "first before request/set", "second sees theme dark",
                     "first after request/set"}));
  EXPECT_EQ(store->snapshot()["request"]["url"], "x");
}

TEST(Store, SnapshotHasEverySliceInOrderAndPersistMarker) {
  auto store = testing::makeStore();
  const Json snapshot = store->snapshot();
  std::vector<std::string> keys;
  for (const auto& item : snapshot.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"request", "collection", "ui", "responseBodyCache",
                                            "workspaceSync", "_persist"}));
  EXPECT_EQ(store->snapshot()["_persist"], (Json{{"version", -1}, {"rehydrated", false}}));
}

TEST(UiMirror, SendsOnlyChangedSlicesWithTheirRevisions) {
  auto store = testing::makeStore();
  UiMirror mirror(*store);
  const Json first = mirror.snapshot();
  EXPECT_EQ(first["revisions"]["ui"], 0);
  EXPECT_TRUE(mirror.takeChanges().is_null());

  store->dispatch({"ui/set", {{"theme", "dark"}}});
  store->dispatch({"ui/unknown", nullptr});
  const Json changes = mirror.takeChanges();
  EXPECT_EQ(changes["slices"], (Json{{"ui", {{"theme", "dark"}}}}));
  EXPECT_EQ(changes["revisions"], (Json{{"ui", 1}}));
  EXPECT_TRUE(mirror.takeChanges().is_null()) << "an action no slice applies changes nothing";
}

}  // namespace
}  // namespace vorlent::store

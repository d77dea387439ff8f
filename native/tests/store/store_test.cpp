/*
 * Exercises the path of an action through the store: middleware first, then the slices' reducers,
 * then what a snapshot, the UI mirror and persistence see of the result. The plain tests build
 * small stores and read the outcome back as JSON, revisions or typed state. The fixture tests
 * attach persistence and a mirror to one store, bring them to a settled state, and then check that
 * a reducer that throws leaves state, revision, stored value and mirror as they were. The tests
 * tell changes apart by revision, so an action that applies nothing must not raise one.
 */
#include "store/store.h"

#include <gtest/gtest.h>

#include "fake_slices.h"
#include "store/collection_slice.h"
#include "store/manual_executor.h"
#include "store/persistence.h"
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
    // The type check ends the chain. The nested action passes through this same middleware, so
    // without the check each request/set would dispatch another one without end.
    if (a.type == "ui/set") s.dispatch({"request/set", {{"url", "x"}}});
  });
  store->use([&](Store& s, const Action& a, const Next& next) {
    // Reading before next() shows the state the action has not touched yet: light while ui/set is
    // on its way in, dark once the nested request/set follows it.
    log.push_back("second sees theme " + s.snapshot()["ui"]["theme"].get<std::string>());
    next(a);
  });
  store->dispatch({"ui/set", {{"theme", "dark"}}});
  EXPECT_EQ(log, (std::vector<std::string>{"first before ui/set", "second sees theme light",
                                           "first after ui/set", "first before request/set",
                                           "second sees theme dark", "first after request/set"}));
  // The nested action has been applied by the time the outer dispatch returns, so callers can read
  // its result straight away.
  EXPECT_EQ(store->snapshot()["request"]["url"], "x");
}

TEST(Store, SnapshotHasEverySliceInOrderAndPersistMarker) {
  auto store = testing::makeStore();
  const Json snapshot = store->snapshot();
  std::vector<std::string> keys;
  for (const auto& item : snapshot.items()) keys.push_back(item.key());
  // The expected order is not alphabetical, so this holds only while Json keeps members in
  // insertion order. The marker comes after the slices although it is not one of them.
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
  // Shares a batch with the action above. Had it counted as a change, the ui revision below would
  // be 2 instead of 1.
  store->dispatch({"ui/unknown", nullptr});
  const Json changes = mirror.takeChanges();
  EXPECT_EQ(changes["slices"], (Json{{"ui", {{"theme", "dark"}}}}));
  EXPECT_EQ(changes["revisions"], (Json{{"ui", 1}}));
  // Taking changes consumes them, so a second call with no dispatch in between yields null rather
  // than an empty object.
  EXPECT_TRUE(mirror.takeChanges().is_null()) << "an action no slice applies changes nothing";
}

// The mirror has two ways to send this slice. When the collections themselves changed, the whole
// slice goes under "slices". When only the members beside them changed, those go under "members",
// with the revision they build on under "bases". The test walks through whole, whole, members,
// whole.
TEST(UiMirror, LeavesTheCollectionsOutOfAChangeThatDidNotTouchThem) {
  std::vector<std::unique_ptr<SliceBase>> slices;
  slices.push_back(std::make_unique<CollectionSlice>());
  Store store(std::move(slices));
  UiMirror mirror(store);
  const auto add = [&](const char* name) {
    // A failed ASSERT returns from the lambda only, so the test body carries on after it.
    ASSERT_TRUE(store.dispatch({"collection/addCollection", {{"name", name}}}).ok());
  };
  const auto activeId = [&] {
    return store.get<CollectionSlice>().state().activeCollectionId.value_or("");
  };

  add("first");
  // The add payload carries no id, so the id of the new collection is read back as the active one.
  const std::string first = activeId();
  Json changes = mirror.takeChanges();
  ASSERT_TRUE(changes["slices"].contains("collection")) << "never sent: the whole slice travels";
  EXPECT_FALSE(changes.contains("members"));
  const Json sentAt = changes["revisions"]["collection"];

  add("second");
  // Selecting the first collection again puts a change of selection in the same batch as the added
  // collection. The addition decides the form: the whole slice is sent.
  ASSERT_TRUE(store.dispatch({"collection/setActiveCollection", first}).ok());
  changes = mirror.takeChanges();
  ASSERT_TRUE(changes["slices"].contains("collection"))
      << "a new collection and a new selection in one batch: the page has neither";
  EXPECT_EQ(changes["slices"]["collection"]["collections"].size(), 2U);
  const Json wholeAt = changes["revisions"]["collection"];
  EXPECT_GT(wholeAt, sentAt);

  ASSERT_TRUE(store.dispatch({"collection/setActiveItem", "some-node"}).ok());
  ASSERT_TRUE(store.dispatch({"collection/toggleFavorite", first}).ok());
  changes = mirror.takeChanges();
  EXPECT_TRUE(changes["slices"].empty());
  // activeCollectionId is listed although neither action in this batch touched it, so the members
  // travel as a group and not one by one.
  EXPECT_EQ(changes["members"]["collection"],
            (Json{{"activeCollectionId", first},
                  {"activeItemId", "some-node"},
                  {"favorites", Json::array({first})}}));
  // The base is the revision of the last whole send, while "revisions" names the state reached
  // after merging. A receiver whose collections are at another revision cannot combine them with
  // these members.
  EXPECT_EQ(changes["bases"]["collection"], wholeAt)
      << "applies to a page holding the collections as last sent";
  EXPECT_EQ(changes["revisions"]["collection"], store.find("collection")->revision());

  // A rename alters an entry inside the collections, so the short form no longer suffices.
  ASSERT_TRUE(store.dispatch({"collection/updateCollection",
                              {{"id", first}, {"name", "renamed"}, {"description", ""}}})
                  .ok());
  changes = mirror.takeChanges();
  ASSERT_TRUE(changes["slices"].contains("collection"));
  EXPECT_FALSE(changes.contains("members"));
}

// A store of one plain slice and one that can fail, with persistence and a mirror attached.
class FailingReducerTest : public ::testing::Test {
 protected:
  // Ends in a settled state: the list holds 1, the save it caused has run, and the mirror has
  // handed over its changes. Anything that shows up later therefore comes from the test's own
  // actions.
  FailingReducerTest() {
    std::vector<std::unique_ptr<SliceBase>> slices;
    slices.push_back(std::make_unique<testing::ObjectSlice>("ui", Json{{"theme", "light"}}));
    slices.push_back(std::make_unique<testing::ListSlice>());
    store = std::make_unique<Store>(std::move(slices));
    store->onFailure(
        [this](const Action& a, const std::string& m) { failures.push_back(a.type + ": " + m); });
    persistence = std::make_unique<Persistence>(*store, target, executor);
    persistence->restore();
    persistence->markRestoreComplete();
    mirror = std::make_unique<UiMirror>(*store);
    // EXPECT, because the fatal ASSERT macros return from the function and do not compile in a
    // constructor.
    EXPECT_TRUE(store->dispatch({"list/append", 1}).ok());
    executor.runPending();
    mirror->takeChanges();
  }
  const testing::ListSlice& list() const { return store->get<testing::ListSlice>(); }

  // Members are destroyed in reverse order, so the mirror and persistence go before the executor
  // and the store they were built on. Keep the store first.
  std::unique_ptr<Store> store;
  std::shared_ptr<testing::MemoryTarget> target = std::make_shared<testing::MemoryTarget>();
  ManualExecutor executor;
  std::unique_ptr<Persistence> persistence;
  std::unique_ptr<UiMirror> mirror;
  std::vector<std::string> failures;
};

TEST_F(FailingReducerTest, AFailedActionLeavesNoTraceAndIsReported) {
  struct Case {
    const char* why;
    Action action;
  };
  const Case cases[] = {
      {"a handler that throws after changing its draft", {"list/appendThenFail", 2}},
      {"a check that throws before anything changed", {"list/setFirst", "not a number"}},
  };
  // Both cases expect the same list state, so anything left behind by the first failure would also
  // show in the second.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The fixture keeps adding to this list, and each round expects exactly one entry.
    failures.clear();
    const auto serialisedBefore = persistence->serialiseCount();
    const auto storedBefore = target->value;
    const auto revisionBefore = list().revision();

    const Status status = store->dispatch(c.action);
    // Runs whatever the dispatch may have scheduled. Without this, an unwanted save would still be
    // waiting when the counts are compared.
    executor.runPending();

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(),
              "The action " + c.action.type + " could not be applied to list; nothing was changed");
    EXPECT_EQ(status.message().find("vector"), std::string::npos) << "no library text";
    EXPECT_EQ(list().state(), (testing::ListState{{1}, 1}));
    EXPECT_EQ(list().revision(), revisionBefore);
    EXPECT_TRUE(mirror->takeChanges().is_null()) << "nothing is published";
    EXPECT_EQ(persistence->serialiseCount(), serialisedBefore) << "the slice is not saved again";
    EXPECT_EQ(target->value, storedBefore) << "the stored state is as before";
    // Listeners get the same message the caller got, so the two reports cannot drift apart.
    EXPECT_EQ(failures, std::vector<std::string>{c.action.type + ": " + status.message()});
  }
  ASSERT_TRUE(store->dispatch({"list/setFirst", 5}).ok()) << "a later action still applies";
  EXPECT_EQ(list().state(), (testing::ListState{{5}, 1}));
}

TEST_F(FailingReducerTest, AFailureInAQueuedActionReachesTheListenersOnly) {
  store->use([](Store& s, const Action& a, const Next& next) {
    next(a);
    // The result of the nested dispatch is dropped here, which leaves the failure listener as the
    // place where it is seen.
    if (a.type == "ui/set") s.dispatch({"list/appendThenFail", 9});
  });
  EXPECT_TRUE(store->dispatch({"ui/set", {{"theme", "dark"}}}).ok())
      << "the action asked for applied; the follow-up failed on its own";
  EXPECT_EQ(failures.size(), 1U);
  EXPECT_EQ(list().state(), (testing::ListState{{1}, 1}));
}

}  // namespace
}  // namespace vorlent::store

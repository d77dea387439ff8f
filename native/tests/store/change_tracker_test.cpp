/*
 * Checks which collection and environment ids a change tracker records as changed or deleted while
 * actions pass through a store. The tracker is attached as middleware to a store that already
 * holds known data, so recording starts from a clean slate. A large table dispatches one action
 * per case and compares all four id lists. Further tests follow sequences of actions, where a
 * delete moves an id between lists and a snapshot clears them. The last one calls the tracker
 * directly, without a store.
 */
#include "store/change_tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/request_slice.h"

namespace vorlent::store {
namespace {

using Strings = std::vector<std::string>;

// The request r3 sits inside the folder f1, not at the top of c1, so an action that names just the
// item has to find its collection through the nesting. The two collections take indexes 0 and 1,
// which makes 2 the index of the first one added.
const char* const collections = R"j({
  "collections": [
    {"id": "c1", "name": "API", "items": [
      {"id": "f1", "name": "Auth", "items": [
        {"id": "r3", "name": "Deep", "request": {}}]}]},
    {"id": "c2", "name": "Other", "items": []}],
  "activeCollectionId": "c1", "activeItemId": null, "favorites": []
})j";

// Three environments at indexes 0 to 2, so an added one lands at 3. The "token" variable in e1 is
// there for the cases that rename, delete or retype a variable.
const char* const environments = R"j({
  "environments": [
    {"id": "e1", "name": "Dev", "variables": {"token": "abc"}},
    {"id": "e2", "name": "Stage", "variables": {}},
    {"id": "e3", "name": "Prod", "variables": {}}],
  "activeEnvironmentId": "e1"
})j";

// The tracker is declared before the store, so it is destroyed after the store that holds its
// middleware.
struct TrackedStore {
  ChangeTracker tracker;
  Store store;

  TrackedStore() : store(makeSlices()) {
    // The data goes straight into the slices, before the middleware is attached. Were it attached
    // first, or the data dispatched as actions, the seeding could be recorded as local changes.
    EXPECT_TRUE(store.get<CollectionSlice>().restoreFrom(Json::parse(collections)));
    EXPECT_TRUE(store.get<EnvironmentSlice>().restoreFrom(Json::parse(environments)));
    store.use(tracker.middleware());
  }

  // Static because it runs in the constructor's initialiser list. The vector is filled by
  // push_back since unique_ptr elements cannot be copied out of a braced list.
  static std::vector<std::unique_ptr<SliceBase>> makeSlices() {
    std::vector<std::unique_ptr<SliceBase>> slices;
    slices.push_back(std::make_unique<RequestSlice>());
    slices.push_back(std::make_unique<EnvironmentSlice>());
    slices.push_back(std::make_unique<CollectionSlice>());
    return slices;
  }

  // "$collection:N" and "$environment:N" stand for the id at that index after the action.
  [[nodiscard]] Strings resolve(const Strings& expected) const {
    // Call this after the dispatch, because the ids it looks up may not exist before.
    // "$collection:2" leaves "2" once the mark is cut off, and so gives the id of the third
    // collection.
    Strings out;
    for (const std::string& id : expected) {
      const std::string collectionMark = "$collection:";
      const std::string environmentMark = "$environment:";
      if (id.starts_with(collectionMark)) {
        const auto index = std::stoul(id.substr(collectionMark.size()));
        // at() throws if the action added nothing at that index, which fails the test instead of
        // reading past the end.
        out.push_back(store.get<CollectionSlice>().state().collections.at(index).id);
      } else if (id.starts_with(environmentMark)) {
        const auto index = std::stoul(id.substr(environmentMark.size()));
        out.push_back(store.get<EnvironmentSlice>().state().environments.at(index).id);
      } else {
        // Ids known beforehand, such as "c9", pass through unchanged.
        out.push_back(id);
      }
    }
    return out;
  }
};

TEST(ChangeTracker, RecordsTheIdsEachActionTouches) {
  // One row per action. Selecting an active collection, item or environment must leave all four
  // lists empty, and so must request/setUrl, even though its payload "c1" is also a collection id.
  const struct {
    const char* type;
    // JSON text, parsed just before the dispatch, so a payload that is a plain string carries its
    // own quotes and "null" means a JSON null.
    const char* payload;
    // Order counts. Moving an item between collections records the target c2 before the source c1,
    // whereas copying records the target alone. Adding "api" expects nothing, since it differs
    // from the existing "API" only in letter case. Importing a collection whose id "c1" is taken
    // records the id at index 2, while an upsert keeps the given "c9".
    Strings changedCollections;
    // Ids stand in the order of the payload: deleting ["c2", "c1"] records c2 first.
    Strings deletedCollections;
    // An import records the environment that already existed, e1, along with the new e5.
    Strings changedEnvironments;
    Strings deletedEnvironments;
  } cases[] = {
      // Ids the store gives are recorded once the handler has run.
      {"collection/addCollection", R"j({"name": "New"})j", {"$collection:2"}, {}, {}, {}},
      {"collection/addCollection", R"j({"name": "api"})j", {}, {}, {}, {}},
      {"collection/importCollection",
       R"j({"id": "c1", "name": "API", "items": []})j",
       {"$collection:2"},
       {},
       {},
       {}},
      {"collection/replaceCollection",
       R"j({"existingName": "other", "newCollection": {"id": "c2", "name": "O", "items": []}})j",
       {"$collection:1"},
       {},
       {},
       {}},
      {"collection/upsertCollection",
       R"j({"id": "c9", "name": "Nine", "items": []})j",
       {"c9"},
       {},
       {},
       {}},
      {"collection/updateCollection", R"j({"id": "c2", "name": "Renamed"})j", {"c2"}, {}, {}, {}},
      {"collection/addFolder", R"j({"collectionId": "c1", "name": "F"})j", {"c1"}, {}, {}, {}},
      {"collection/addRequest",
       R"j({"collectionId": "c2", "name": "R", "request": {}})j",
       {"c2"},
       {},
       {},
       {}},
      {"collection/deleteItem", R"j({"itemId": "r3"})j", {"c1"}, {}, {}, {}},
      {"collection/deleteItem", R"j({"collectionId": "c1", "itemId": "r3"})j", {"c1"}, {}, {}, {}},
      {"collection/moveItem", R"j({"collectionId": "c1", "itemId": "r3"})j", {"c1"}, {}, {}, {}},
      {"collection/duplicateRequest",
       R"j({"collectionId": "c1", "requestId": "r3"})j",
       {"c1"},
       {},
       {},
       {}},
      {"collection/toggleFavorite", R"j("c2")j", {"c2"}, {}, {}, {}},
      {"collection/copyItemToCollection",
       R"j({"sourceCollectionId": "c1", "itemId": "f1", "targetCollectionId": "c2"})j",
       {"c2"},
       {},
       {},
       {}},
      {"collection/moveItemToCollection",
       R"j({"sourceCollectionId": "c1", "itemId": "f1", "targetCollectionId": "c2"})j",
       {"c2", "c1"},
       {},
       {},
       {}},
      {"collection/updateCollectionContent",
       R"j({"existingId": "c2", "newContent": {"items": []}})j",
       {"c2"},
       {},
       {},
       {}},
      {"collection/deleteCollection", R"j("c1")j", {}, {"c1"}, {}, {}},
      {"collection/deleteCollectionsByIds", R"j(["c2", "c1"])j", {}, {"c2", "c1"}, {}, {}},
      {"collection/setActiveCollection", R"j("c2")j", {}, {}, {}, {}},
      {"collection/setActiveItem", R"j("r3")j", {}, {}, {}, {}},
      {"environment/addEnvironment", R"j({"name": "QA"})j", {}, {}, {"$environment:3"}, {}},
      {"environment/addEnvironment", R"j({"id": "e9", "name": "QA"})j", {}, {}, {"e9"}, {}},
      {"environment/importEnvironments",
       R"j([{"id": "e1", "name": "Dev", "variables": {}}, {"id": "e5", "name": "F",
            "variables": {}}])j",
       {},
       {},
       {"e1", "e5"},
       {}},
      {"environment/updateEnvironment",
       R"j({"id": "e3", "name": "P", "variables": {}})j",
       {},
       {},
       {"e3"},
       {}},
      {"environment/addVariable",
       R"j({"environmentId": "e2", "key": "a", "value": "b"})j",
       {},
       {},
       {"e2"},
       {}},
      {"environment/updateVariable",
       R"j({"environmentId": "e1", "oldKey": "token", "newKey": "t", "value": "b"})j",
       {},
       {},
       {"e1"},
       {}},
      {"environment/deleteVariable",
       R"j({"environmentId": "e1", "key": "token"})j",
       {},
       {},
       {"e1"},
       {}},
      {"environment/addTypedVariable",
       R"j({"environmentId": "e3", "key": "k", "value": "v", "type": "secret"})j",
       {},
       {},
       {"e3"},
       {}},
      {"environment/updateTypedVariable",
       R"j({"environmentId": "e1", "oldKey": "token", "newKey": "token", "value": "",
            "type": "secret"})j",
       {},
       {},
       {"e1"},
       {}},
      {"environment/setVariableType",
       R"j({"environmentId": "e1", "key": "token", "type": "secret"})j",
       {},
       {},
       {"e1"},
       {}},
      {"environment/deleteEnvironment", R"j("e2")j", {}, {}, {}, {"e2"}},
      {"environment/deleteEnvironmentsByIds", R"j(["e1", "e3"])j", {}, {}, {}, {"e1", "e3"}},
      {"environment/setActiveEnvironment", R"j("e2")j", {}, {}, {}, {}},
      {"environment/migrateEnvironmentsToTyped", "null", {}, {}, {}, {}},
      {"request/setUrl", R"j("c1")j", {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.payload);
    // A new store and tracker for each case, so nothing recorded by one row reaches the next.
    TrackedStore s;
    s.store.dispatch({c.type, Json::parse(c.payload)});
    // The expected ids are resolved here, after the dispatch, since the store may have just
    // created them.
    EXPECT_EQ(s.tracker.changedCollectionIds(), s.resolve(c.changedCollections));
    EXPECT_EQ(s.tracker.deletedCollectionIds(), s.resolve(c.deletedCollections));
    EXPECT_EQ(s.tracker.changedEnvironmentIds(), s.resolve(c.changedEnvironments));
    EXPECT_EQ(s.tracker.deletedEnvironmentIds(), s.resolve(c.deletedEnvironments));
    // Needs no resolving: a mark such as "$collection:2" already makes its list non-empty.
    const bool any = !c.changedCollections.empty() || !c.deletedCollections.empty() ||
                     !c.changedEnvironments.empty() || !c.deletedEnvironments.empty();
    EXPECT_EQ(s.tracker.hasLocalChanges(), any);
  }
}

TEST(ChangeTracker, NewCollectionsAreRecordedUnderTheIdTheStoreGave) {
  TrackedStore s;
  // The seed fills indexes 0 and 1, so this collection is at 2 and the imported one at 3.
  s.store.dispatch({"collection/addCollection", {{"name", "Empty"}}});
  s.store.dispatch({"collection/importCollection",
                    Json::parse(R"j({"id": "file-id", "name": "API", "items": []})j")});
  const auto& state = s.store.get<CollectionSlice>().state();
  ASSERT_EQ(state.collections.size(), 4U);
  // "API" is already taken by c1, so the import is given a numbered name.
  EXPECT_EQ(state.collections[3].name, "API (1)");
  EXPECT_EQ(s.tracker.changedCollectionIds(),
            (Strings{state.collections[2].id, state.collections[3].id}));
  // The id in the imported file is not kept, so recording the payload's id would name a collection
  // that does not exist in the store.
  EXPECT_NE(state.collections[3].id, "file-id");
}

TEST(ChangeTracker, DeletesMoveIdsAndSnapshotsClear) {
  TrackedStore s;
  // Both collections are recorded as changed first. Deleting c1 must then take it out of the
  // changed list, so that an id is never in both lists.
  s.store.dispatch({"collection/addFolder", {{"collectionId", "c1"}, {"name", "F"}}});
  s.store.dispatch({"collection/addFolder", {{"collectionId", "c2"}, {"name", "F"}}});
  s.store.dispatch({"collection/deleteCollection", "c1"});
  EXPECT_EQ(s.tracker.changedCollectionIds(), Strings{"c2"});
  EXPECT_EQ(s.tracker.deletedCollectionIds(), Strings{"c1"});

  s.store.dispatch(
      {"environment/addVariable", {{"environmentId", "e1"}, {"key", "a"}, {"value", "b"}}});
  // The same move for environments, this time through the action that takes a list of ids.
  s.store.dispatch({"environment/deleteEnvironmentsByIds", Strings{"e1"}});
  EXPECT_EQ(s.tracker.changedEnvironmentIds(), Strings{});
  EXPECT_EQ(s.tracker.deletedEnvironmentIds(), Strings{"e1"});

  // Applying a snapshot clears the changed and deleted collections, here in "replace" mode.
  s.store.dispatch({"collection/applyCollectionsSnapshot",
                    {{"mode", "replace"}, {"collections", Json::array()}}});
  EXPECT_TRUE(s.tracker.changedCollectionIds().empty());
  EXPECT_TRUE(s.tracker.deletedCollectionIds().empty());
  EXPECT_EQ(s.tracker.deletedEnvironmentIds(), Strings{"e1"}) << "environments are separate";
  // The deleted e1 is the one entry left, and it is enough to count as a local change.
  EXPECT_TRUE(s.tracker.hasLocalChanges());

  // "merge" mode clears as well, even with no environments in the snapshot. With the collections
  // cleared before, nothing is left to report.
  s.store.dispatch({"environment/applyEnvironmentsSnapshot",
                    {{"mode", "merge"}, {"environments", Json::array()}}});
  EXPECT_FALSE(s.tracker.hasLocalChanges());
}

TEST(ChangeTracker, Operations) {
  ChangeTracker tracker;
  EXPECT_FALSE(tracker.hasLocalChanges());
  tracker.markCollectionChanged("c1");
  // Marking the same id twice must keep a single entry.
  tracker.markCollectionChanged("c1");
  tracker.markEnvironmentChanged("e1");
  EXPECT_EQ(tracker.changedCollectionIds(), Strings{"c1"});
  EXPECT_EQ(tracker.changedEnvironmentIds(), Strings{"e1"});
  tracker.clearCollections();
  EXPECT_TRUE(tracker.changedCollectionIds().empty());
  // The environment e1 is still recorded, so clearing one kind does not end the local changes.
  EXPECT_TRUE(tracker.hasLocalChanges());
  tracker.markCollectionChanged("c2");
  // The reverse direction: c2 must survive the clearing of environments.
  tracker.clearEnvironments();
  EXPECT_EQ(tracker.changedCollectionIds(), Strings{"c2"});
  EXPECT_TRUE(tracker.changedEnvironmentIds().empty());
  tracker.markEnvironmentChanged("e2");
  // Both kinds hold an entry at this point, so this shows that one call empties them together.
  tracker.clearAll();
  EXPECT_FALSE(tracker.hasLocalChanges());
}

}  // namespace
}  // namespace vorlent::store

/*
 * Drives a collection slice through JSON actions and compares the JSON it serialises to, so most
 * expectations are written against the state's external shape and not its C++ types. A shared
 * fixture is restored into a new slice for table rows, one action is reduced, and JSON pointers
 * pick out the values that should hold afterwards. Tests that need several actions in a row keep
 * one slice, and there the order matters because later indexes and names depend on earlier
 * additions. The node ids and positions in the fixture are therefore part of the expectations:
 * adding or reordering a node there shifts the paths used throughout.
 */
#include "store/collection_slice.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/tree.h"

namespace vorlent::store {
namespace {

// API: Auth [ Login (2), Login (1), Inner [ Deep ] ], Health, Docs [ ]
// Other: empty
// Active API / Login (2); favourites API, Auth and Inner.
const char* const fixture = R"j({
  "collections": [
    {"id": "c1", "name": "API", "description": "first", "items": [
      {"id": "f1", "name": "Auth", "items": [
        {"id": "r1", "name": "Login (2)", "request": {"id": "spec-r1", "url": "/login"}},
        {"id": "r2", "name": "Login (1)", "request": {"id": "spec-r2"}},
        {"id": "f2", "name": "Inner", "items": [
          {"id": "r3", "name": "Deep", "request": {"id": "spec-r3"}}]}]},
      {"id": "r4", "name": "Health", "request": {"id": "spec-r4", "method": "HEAD"}},
      {"id": "f3", "name": "Docs", "items": []}]},
    {"id": "c2", "name": "Other", "items": []}],
  "activeCollectionId": "c1",
  "activeItemId": "r1",
  "favorites": ["c1", "f1", "f2"]
})j";

// Gives the caller its own slice, so edits made by one test or table row cannot reach another. The
// restore is checked with EXPECT because the ASSERT macros return without a value and cannot be
// used in a function that returns one.
std::unique_ptr<CollectionSlice> makeSlice() {
  auto slice = std::make_unique<CollectionSlice>();
  EXPECT_TRUE(slice->restoreFrom(Json::parse(fixture)));
  return slice;
}

// Serialises the whole state and returns a copy of the value at the pointer, so a result stays as
// it was when later actions run. A path that does not resolve throws, which fails the test instead
// of yielding null.
Json at(const CollectionSlice& slice, const std::string& pointer) {
  return slice.toJson().at(Json::json_pointer(pointer));
}

using Strings = std::vector<std::string>;

// Keeps list order, so comparing the result checks positions as well as content. An item without
// the key throws.
Strings field(const Json& items, const char* key) {
  Strings out;
  for (const Json& item : items) out.push_back(item.at(key).get<std::string>());
  return out;
}

// The pointer must lead to a list of nodes, not to a single node, and only that level is read: for
// the API root the fixture gives f1, r4, f3 without the nodes inside f1.
Strings ids(const CollectionSlice& slice, const std::string& pointer) {
  return field(at(slice, pointer), "id");
}

Strings names(const CollectionSlice& slice, const std::string& pointer) {
  return field(at(slice, pointer), "name");
}

// One action against the fixture: whether it applies, and what the state then holds.
struct Case {
  const char* label;
  const char* type;
  // JSON text, parsed before use. An action that takes a bare id therefore needs quotes inside the
  // raw string, and the text null stands for a JSON null.
  const char* payload;
  bool applied;
  // Pairs of JSON pointer and expected value, read after the action. Paths left out are not
  // checked when the action applies, so a row lists whatever it is meant to prove.
  std::vector<std::pair<std::string, Json>> expect;
};

// Starts each row from the fixture, so rows can be added or reordered freely and cannot build on
// one another. The label is attached to failures, since they all come from the same few lines
// here.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto slice = makeSlice();
    // Taken before the action, so a refusal can be compared with the entire state and not just
    // with the paths a row names.
    const Json before = slice->toJson();
    EXPECT_EQ(slice->reduce(Action(c.type, Json::parse(c.payload))), c.applied);
    if (!c.applied) {
      EXPECT_EQ(slice->toJson(), before) << "a refused action changes nothing";
    }
    for (const auto& [pointer, value] : c.expect) EXPECT_EQ(at(*slice, pointer), value) << pointer;
  }
}

// Uniqueness holds within one list of siblings, and folders and requests share it: f3 cannot
// become "health" beside the request r4. The same name may occur in another list, as "auth" does
// inside the folder "Auth".
TEST(CollectionSlice, NamesAreUniqueWithoutLetterCase) {
  // A node does not clash with itself. Updating c1 to "api" succeeds and stores the new
  // description, but the name stays "API" because the two differ only in case. A new folder goes
  // to the end of its list, so "auth" lands at index 3 of f1, behind r1, r2 and f2.
  runCases({
      {"add a collection named like another",
       "collection/addCollection",
       R"j({"name": "api"})j",
       false,
       {}},
      {"rename to the same name in other case keeps the spelling",
       "collection/updateCollection",
       R"j({"id": "c1", "name": "api", "description": "second"})j",
       true,
       {{"/collections/0/name", "API"}, {"/collections/0/description", "second"}}},
      {"rename to another collection's name",
       "collection/updateCollection",
       R"j({"id": "c2", "name": "aPi"})j",
       false,
       {}},
      {"rename",
       "collection/updateCollection",
       R"j({"id": "c2", "name": "Admin"})j",
       true,
       {{"/collections/1/name", "Admin"}}},
      {"folder named like a root sibling",
       "collection/addFolder",
       R"j({"collectionId": "c1", "name": "HEALTH"})j",
       false,
       {}},
      {"the same name one level down is free",
       "collection/addFolder",
       R"j({"collectionId": "c1", "parentFolderId": "f1", "name": "auth"})j",
       true,
       {{"/collections/0/items/0/items/3/name", "auth"}}},
      {"a parent that is a request",
       "collection/addFolder",
       R"j({"collectionId": "c1", "parentFolderId": "r4", "name": "X"})j",
       false,
       {}},
      {"a parent that does not exist",
       "collection/addFolder",
       R"j({"collectionId": "c1", "parentFolderId": "nope", "name": "X"})j",
       false,
       {}},
      {"request named like a sibling",
       "collection/addRequest",
       R"j({"collectionId": "c1", "parentFolderId": "f1", "name": "LOGIN (1)", "request": {}})j",
       false,
       {}},
      {"folder renamed to a sibling request's name",
       "collection/updateFolder",
       R"j({"collectionId": "c1", "folderId": "f3", "name": "health"})j",
       false,
       {}},
      {"folder renamed in other case",
       "collection/updateFolder",
       R"j({"collectionId": "c1", "folderId": "f1", "name": "AUTH", "description": "d"})j",
       true,
       {{"/collections/0/items/0/name", "Auth"}, {"/collections/0/items/0/description", "d"}}},
      {"updateFolder on a request",
       "collection/updateFolder",
       R"j({"collectionId": "c1", "folderId": "r4", "name": "Y"})j",
       false,
       {}},
  });

  auto slice = makeSlice();
  // Must succeed before the next check means anything: without the first collection in place,
  // there would be no name for the second one to clash with.
  ASSERT_TRUE(slice->reduce({"collection/addCollection", {{"name", "Äpfel"}}}));
  EXPECT_FALSE(slice->reduce({"collection/addCollection", {{"name", "äPFEL"}}}))
      << "letters beyond ASCII fold too";
}

// An action that brings its own node id keeps it, while a collection added without one gets a
// generated id. The later steps build on c2 being empty at the start, which puts the added request
// at index 0.
TEST(CollectionSlice, AddedNodesGetIdsAndTheNewCollectionBecomesActive) {
  auto slice = makeSlice();
  ASSERT_TRUE(slice->reduce({"collection/addCollection", {{"name", "New"}, {"description", "d"}}}));
  const Json added = at(*slice, "/collections/2");
  // The generated id cannot be predicted, so its length is checked here and the value itself is
  // fed back into the comparison below.
  EXPECT_EQ(added.at("id").get<std::string>().size(), 36U);
  // Comparing the whole object also catches extra or missing fields, such as an items list that is
  // absent instead of empty. The additional parentheses keep the commas inside the braces from
  // splitting the macro's arguments.
  EXPECT_EQ(added, (Json{{"id", added.at("id")},
                         {"name", "New"},
                         {"description", "d"},
                         {"items", Json::array()}}));
  // The active collection is now the new one while the active item is still r1, a node of c1. The
  // two ids may thus point into different collections, and code that reads them cannot assume that
  // the item lies in the active collection.
  EXPECT_EQ(at(*slice, "/activeCollectionId"), added.at("id"));
  EXPECT_EQ(at(*slice, "/activeItemId"), "r1") << "the selected node is left as it was";

  // The editor's link back to a saved request is never stored in the tree.
  ASSERT_TRUE(slice->reduce({"collection/addRequest", Json::parse(R"j({
      "collectionId": "c2", "id": "given", "name": "Ping", "request": {"id": "", "url": "/ping",
        "sourceInfo": {"collectionId": "c1", "requestId": "r1", "requestName": "Login"}}})j")}));
  const Json saved = at(*slice, "/collections/1/items/0");
  EXPECT_EQ(saved.at("id"), "given");
  EXPECT_EQ(saved.at("request").at("id"), "") << "an empty request id is kept as it came";
  EXPECT_FALSE(saved.at("request").contains("sourceInfo"));

  // The link has to be dropped on update as well as on add, since the incoming request content
  // replaces the stored one. The name "Health" is free here because the request that has it sits
  // in c1, in another list.
  ASSERT_TRUE(slice->reduce({"collection/updateRequest", Json::parse(R"j({
      "collectionId": "c2", "requestId": "given", "name": "Health", "request": {"id": "x",
        "url": "/v2", "sourceInfo": {"collectionId": "c2", "requestId": "given",
        "requestName": "Ping"}}})j")}));
  EXPECT_EQ(at(*slice, "/collections/1/items/0/name"), "Health");
  EXPECT_EQ(at(*slice, "/collections/1/items/0/request/url"), "/v2");
  EXPECT_FALSE(at(*slice, "/collections/1/items/0/request").contains("sourceInfo"));
  EXPECT_FALSE(slice->reduce({"collection/updateRequest", Json::parse(R"j({
      "collectionId": "c1", "requestId": "f1", "name": "X", "request": {}})j")}))
      << "a folder is not a request";
}

// Removal covers the entire subtree, so references to nested nodes have to go along with
// references to the node named in the action. Favourites and the selection outside that subtree
// stay untouched.
TEST(CollectionSlice, DeletingClearsFavouritesAndSelectionBelowTheNode) {
  // Deleting f1 also removes f2 from the favourites and clears the selection, because r1 lies
  // inside f1; r4 and f3 then move up to indexes 0 and 1. Deleting c1 passes the active role to
  // the remaining c2 but selects no item. In a list of ids, unknown ones are skipped, and the
  // action is refused only when none of them exists.
  runCases({
      {"a folder holding a favourite folder",
       "collection/deleteItem",
       R"j({"collectionId": "c1", "itemId": "f1"})j",
       true,
       {{"/favorites", Strings{"c1"}},
        {"/activeItemId", nullptr},
        {"/activeCollectionId", "c1"},
        {"/collections/0/items/0/id", "r4"},
        {"/collections/0/items/1/id", "f3"}}},
      {"a nested request",
       "collection/deleteItem",
       R"j({"collectionId": "c1", "itemId": "r3"})j",
       true,
       {{"/collections/0/items/0/items/2/items", Json::array()}, {"/activeItemId", "r1"}}},
      {"the collection's own id",
       "collection/deleteItem",
       R"j({"collectionId": "c1", "itemId": "c1"})j",
       false,
       {}},
      {"a node of another collection",
       "collection/deleteItem",
       R"j({"collectionId": "c2", "itemId": "r1"})j",
       false,
       {}},
      {"the active collection",
       "collection/deleteCollection",
       R"j("c1")j",
       true,
       {{"/collections/0/id", "c2"},
        {"/activeCollectionId", "c2"},
        {"/activeItemId", nullptr},
        {"/favorites", Strings{}}}},
      {"another collection",
       "collection/deleteCollection",
       R"j("c2")j",
       true,
       {{"/activeCollectionId", "c1"},
        {"/activeItemId", "r1"},
        {"/favorites", Strings{"c1", "f1", "f2"}}}},
      {"an unknown collection", "collection/deleteCollection", R"j("nope")j", false, {}},
      {"every collection by ids",
       "collection/deleteCollectionsByIds",
       R"j(["c2", "c1", "nope"])j",
       true,
       {{"/collections", Json::array()},
        {"/activeCollectionId", nullptr},
        {"/activeItemId", nullptr},
        {"/favorites", Strings{}}}},
      {"no listed collection exists",
       "collection/deleteCollectionsByIds",
       R"j(["nope"])j",
       false,
       {}},
  });
}

TEST(CollectionSlice, SelectionAndFavourites) {
  // Activating another collection clears the selected item, unlike adding one. A new favourite
  // goes to the end of the list. Removing f1 from the favourites leaves f2 there although f2 lies
  // inside f1: toggling concerns one id, whereas deleting the folder would drop both.
  runCases({
      {"activate an existing collection",
       "collection/setActiveCollection",
       R"j("c2")j",
       true,
       {{"/activeCollectionId", "c2"}, {"/activeItemId", nullptr}}},
      {"activate a missing collection", "collection/setActiveCollection", R"j("nope")j", false, {}},
      {"select a node", "collection/setActiveItem", R"j("r4")j", true, {{"/activeItemId", "r4"}}},
      {"select nothing", "collection/setActiveItem", "null", true, {{"/activeItemId", nullptr}}},
      {"star",
       "collection/toggleFavorite",
       R"j("f3")j",
       true,
       {{"/favorites", Strings{"c1", "f1", "f2", "f3"}}}},
      {"unstar",
       "collection/toggleFavorite",
       R"j("f1")j",
       true,
       {{"/favorites", Strings{"c1", "f2"}}}},
  });
}

// The two helpers treat an existing suffix differently. duplicateName drops a trailing count or
// "(Copy)" before it numbers the name, while uniqueCopyName keeps the given name whole and adds a
// number only if that name is taken.
TEST(CollectionSlice, DuplicateNamesCountPastTheTakenOnes) {
  // "Login (2)" is reduced to "Login", and with 1 and 2 in use the result is "Login (3)".
  // "Login(4)" gives "Login (1)", so the old number is not carried on, and a number is added even
  // though plain "Login" is free in that list. "(v2)" is not a count, so it stays and "(1)"
  // follows it.
  const struct {
    const char* name;
    Strings siblings;
    const char* expected;
  } cases[] = {
      {"Login (2)", {"Login (2)", "Login (1)"}, "Login (3)"},
      {"Login", {"Login"}, "Login (1)"},
      {"Login (Copy)", {"Login (Copy)"}, "Login (1)"},
      {"Login(4)", {"Login(4)"}, "Login (1)"},
      {"Login (2)", {"Login (2)", "LOGIN (1)"}, "Login (3)"},
      {"Report (v2)", {"Report (v2)"}, "Report (v2) (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(duplicateName(c.siblings, c.name), c.expected);
  }
  // "Docs" is taken and "docs (1)" blocks the first number despite its case, which leaves 2. In
  // the next check nothing clashes, so the name comes back unchanged.
  EXPECT_EQ(uniqueCopyName({"Docs", "docs (1)"}, "Docs"), "Docs (2)");
  EXPECT_EQ(uniqueCopyName({"Other"}, "Docs"), "Docs");
}

TEST(CollectionSlice, DuplicateRequestAppendsACopyBesideTheOriginal) {
  auto slice = makeSlice();
  ASSERT_TRUE(slice->reduce(
      {"collection/duplicateRequest", {{"collectionId", "c1"}, {"requestId", "r1"}}}));
  // The fixture's folder f1 holds three nodes, so index 3 is the appended copy and not a slot
  // directly behind r1.
  const Json copy = at(*slice, "/collections/0/items/0/items/3");
  EXPECT_EQ(copy.at("name"), "Login (3)");
  EXPECT_NE(copy.at("id"), "r1");
  EXPECT_EQ(copy.at("request"), at(*slice, "/collections/0/items/0/items/0/request"))
      << "the request is copied with its own id kept";

  // A given newName is used in place of a numbered one. The request r4 lies at the root, so its
  // copy is appended there, behind "Docs".
  ASSERT_TRUE(slice->reduce({"collection/duplicateRequest",
                             {{"collectionId", "c1"}, {"requestId", "r4"}, {"newName", "Ping"}}}));
  EXPECT_EQ(names(*slice, "/collections/0/items"), (Strings{"Auth", "Health", "Docs", "Ping"}));
  EXPECT_FALSE(
      slice->reduce({"collection/duplicateRequest", {{"collectionId", "c1"}, {"requestId", "f1"}}}))
      << "folders are not duplicated";
}

// Copying renews the ids of the node, of everything below it and of the request contents, in
// contrast to duplicateRequest, which keeps the content's id.
TEST(CollectionSlice, CopiesGetFreshIdsEverywhereAndUniqueNames) {
  auto slice = makeSlice();
  const Json copyDocs = {
      {"sourceCollectionId", "c1"}, {"itemId", "f3"}, {"targetCollectionId", "c1"}};
  ASSERT_TRUE(slice->reduce({"collection/copyItemToCollection", copyDocs}));
  // The same payload runs twice on purpose: the second copy has to step over the "Docs (1)" that
  // the first one left behind.
  ASSERT_TRUE(slice->reduce({"collection/copyItemToCollection", copyDocs}));
  EXPECT_EQ(names(*slice, "/collections/0/items"),
            (Strings{"Auth", "Health", "Docs", "Docs (1)", "Docs (2)"}));

  ASSERT_TRUE(slice->reduce(
      {"collection/copyItemToCollection",
       {{"sourceCollectionId", "c1"}, {"itemId", "f1"}, {"targetCollectionId", "c2"}}}));
  const auto& state = slice->state();
  const auto original = model::allIds(state.collections[0].items);
  const auto copied = model::allIds(state.collections[1].items);
  // Five ids are the folder itself, r1, r2, f2 and r3. Stopping here on a mismatch also protects
  // the access to copied[4] below.
  ASSERT_EQ(copied.size(), 5U);
  std::set<std::string> all(original.begin(), original.end());
  // One set serves two checks: an insert fails if the id exists in the source collection or if it
  // already came up within the copy.
  for (const auto& id : copied) EXPECT_TRUE(all.insert(id).second) << id << " is not fresh";
  // The last id belongs to the most deeply nested request, which shows that renewal reaches the
  // bottom of the tree. The reference points into the slice's state, so it is read before the next
  // action changes the tree.
  const auto& deep =
      std::get<model::SavedRequest>(*model::findById(state.collections[1].items, copied[4]).item);
  EXPECT_NE(deep.request.id, "spec-r3") << "the request content gets a new id too";
  EXPECT_EQ(deep.name, "Deep");

  // A folder copied into itself holds one copy, not an endless chain.
  ASSERT_TRUE(slice->reduce({"collection/copyItemToCollection",
                             {{"sourceCollectionId", "c1"},
                              {"itemId", "f2"},
                              {"targetCollectionId", "c1"},
                              {"targetFolderId", "f2"}}}));
  // The copy keeps the name "Inner" because names are compared with the target's children, here
  // only "Deep", and not with the target folder itself.
  EXPECT_EQ(names(*slice, "/collections/0/items/0/items/2/items"), (Strings{"Deep", "Inner"}));
  EXPECT_EQ(at(*slice, "/collections/0/items/0/items/2/items/1/items/0/name"), "Deep");
}

// A move keeps the node's id and its request's id, which is what sets it apart from a copy
// followed by a delete. A target that is the node itself, lies below it, is a request or does not
// exist is refused with the tree intact.
TEST(CollectionSlice, MoveToCollectionRenamesWhenTheNameIsTakenThere) {
  // The moved node's own name counts as taken when it stays in the same list. Moving r2 within f1
  // puts it last, at index 2, and turns "Login (1)" into "Login (1) (1)"; r4 becomes "Health (1)"
  // in the same way. In the empty c2, r1 keeps its name, but leaving its collection clears the
  // selection.
  runCases({
      {"into the folder it sits in",
       "collection/moveItemToCollection",
       R"j({
           "sourceCollectionId": "c1", "itemId": "r2", "targetCollectionId": "c1",
           "targetFolderId": "f1"})j",
       true,
       {{"/collections/0/items/0/items/2/id", "r2"},
        {"/collections/0/items/0/items/2/name", "Login (1) (1)"}}},
      {"to the root of the same collection",
       "collection/moveItemToCollection",
       R"j({"sourceCollectionId": "c1", "itemId": "r4", "targetCollectionId": "c1"})j",
       true,
       {{"/collections/0/items/2/name", "Health (1)"}}},
      {"the selected node to another collection",
       "collection/moveItemToCollection",
       R"j({"sourceCollectionId": "c1", "itemId": "r1", "targetCollectionId": "c2"})j",
       true,
       {{"/collections/1/items/0/id", "r1"},
        {"/collections/1/items/0/name", "Login (2)"},
        {"/collections/1/items/0/request/id", "spec-r1"},
        {"/activeItemId", nullptr}}},
      {"a folder into itself",
       "collection/moveItemToCollection",
       R"j({
           "sourceCollectionId": "c1", "itemId": "f1", "targetCollectionId": "c1",
           "targetFolderId": "f1"})j",
       false,
       {}},
      {"a folder into its own subfolder",
       "collection/moveItemToCollection",
       R"j({
           "sourceCollectionId": "c1", "itemId": "f1", "targetCollectionId": "c1",
           "targetFolderId": "f2"})j",
       false,
       {}},
      {"into a request",
       "collection/moveItemToCollection",
       R"j({
           "sourceCollectionId": "c1", "itemId": "f3", "targetCollectionId": "c1",
           "targetFolderId": "r4"})j",
       false,
       {}},
      {"to a missing collection",
       "collection/moveItemToCollection",
       R"j({"sourceCollectionId": "c1", "itemId": "f3", "targetCollectionId": "nope"})j",
       false,
       {}},
  });
}

// Each row compares the order of both the root and the folder f1, so a node that is lost, doubled
// or left behind in its old list shows up. Refused rows expect the two original orders.
TEST(CollectionSlice, MoveItemWithinACollection) {
  const Strings root{"f1", "r4", "f3"};
  const Strings auth{"r1", "r2", "f2"};
  const struct {
    const char* label;
    const char* payload;
    bool applied;
    Strings root;
    Strings auth;
  } cases[] = {
      {"no target: to the end of the root",
       R"j({"itemId": "f1"})j",
       true,
       {"r4", "f3", "f1"},
       auth},
      {"inside a folder",
       R"j({"itemId": "r1", "targetId": "f3", "position": "inside"})j",
       true,
       root,
       {"r2", "f2"}},
      {"before a node in another list",
       R"j({"itemId": "r4", "targetId": "r2", "position": "before"})j",
       true,
       {"f1", "f3"},
       {"r1", "r4", "r2", "f2"}},
      {"after a node",
       R"j({"itemId": "r1", "targetId": "r2", "position": "after"})j",
       true,
       root,
       {"r2", "r1", "f2"}},
      {"after a later node of the same list",
       R"j({"itemId": "f1", "targetId": "f3", "position": "after"})j",
       true,
       {"r4", "f3", "f1"},
       auth},
      {"inside a request lands after it",
       R"j({"itemId": "f3", "targetId": "r1", "position": "inside"})j",
       true,
       {"f1", "r4"},
       {"r1", "f3", "r2", "f2"}},
      {"missing target", R"j({"itemId": "r1", "targetId": "nope", "position": "after"})j", false,
       root, auth},
      {"the node itself", R"j({"itemId": "f1", "targetId": "f1", "position": "inside"})j", false,
       root, auth},
      {"inside its own subtree", R"j({"itemId": "f1", "targetId": "r3", "position": "before"})j",
       false, root, auth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto slice = makeSlice();
    Json payload = Json::parse(c.payload);
    // The rows share one collection, so its id is added here and left out of their payloads.
    payload["collectionId"] = "c1";
    EXPECT_EQ(slice->reduce({"collection/moveItem", payload}), c.applied);
    EXPECT_EQ(ids(*slice, "/collections/0/items"), c.root);
    // Looked up by id because some rows move f1 itself, after which a fixed path such as index 0
    // of the root would lead to another node.
    const auto folder = model::findById(slice->state().collections[0].items, "f1");
    ASSERT_TRUE(folder);
    Strings authIds;
    for (const auto& item : std::get<model::Folder>(*folder.item).items) {
      authIds.push_back(model::itemId(item));
    }
    EXPECT_EQ(authIds, c.auth);
  }
}

// The four ways of bringing in a collection differ in what identifies the target: import adds a
// new one, upsert matches by id, and replace matches by name without regard to case.
TEST(CollectionSlice, ImportUpsertAndReplace) {
  // Upsert looks for incoming ids in the whole tree, not just at the root: r3 is skipped because
  // it already exists inside f2, while n1 is appended at index 3. With the differing name
  // "Renamed", c1 keeps both its name and its description; with "api", which matches apart from
  // case, the description is taken. A replacement stays at the index of the collection it
  // replaces.
  runCases({
      {"import keeps inner ids and finds a free name",
       "collection/importCollection",
       R"j({"id": "c1", "name": "api", "items": [{"id": "x1", "name": "X", "request": {}}]})j",
       true,
       {{"/collections/2/name", "api (1)"}, {"/collections/2/items/0/id", "x1"}}},
      {"upsert appends only root items the tree lacks",
       "collection/upsertCollection",
       R"j({
           "id": "c1", "name": "Renamed", "description": "new", "items": [
             {"id": "r3", "name": "Deep again", "request": {}},
             {"id": "n1", "name": "New", "request": {}}]})j",
       true,
       {{"/collections/0/name", "API"},
        {"/collections/0/description", "first"},
        {"/collections/0/items/3/id", "n1"},
        {"/collections/0/items/3/name", "New"}}},
      {"upsert under the same name copies the description",
       "collection/upsertCollection",
       R"j({"id": "c1", "name": "api", "description": "new", "items": []})j",
       true,
       {{"/collections/0/name", "API"}, {"/collections/0/description", "new"}}},
      {"upsert of an unknown id appends it whole",
       "collection/upsertCollection",
       R"j({"id": "c9", "name": "Nine", "items": []})j",
       true,
       {{"/collections/2", Json::parse(R"j({"id": "c9", "name": "Nine", "items": []})j")}}},
      {"replace by name in another case",
       "collection/replaceCollection",
       R"j({
           "existingName": "other", "newCollection": {"id": "c2", "name": "Other v2",
           "items": []}})j",
       true,
       {{"/collections/1/name", "Other v2"}}},
      {"replace of a missing name",
       "collection/replaceCollection",
       R"j({"existingName": "nope", "newCollection": {"name": "X", "items": []}})j",
       false,
       {}},
      {"import of something that is no collection",
       "collection/importCollection",
       R"j({"items": "none"})j",
       false,
       {}},
  });

  auto slice = makeSlice();
  ASSERT_TRUE(slice->reduce({"collection/importCollection",
                             Json::parse(R"j({"id": "c1", "name": "API", "items": []})j")}));
  EXPECT_NE(at(*slice, "/collections/2/id"), "c1") << "an import never takes over an id";

  // The import above took index 2, so c9 arrives at index 3, which the following checks rely on.
  ASSERT_TRUE(
      slice->reduce({"collection/upsertCollection",
                     Json::parse(R"j({"id": "c9", "name": "Example Collection", "items": []})j")}));
  ASSERT_TRUE(slice->reduce({"collection/upsertCollection", Json::parse(R"j({"id": "c9",
      "name": "Petstore", "description": "from the example", "items": []})j")}));
  // The stored name stays although the second upsert calls the collection "Petstore", yet its
  // description is taken over. In the table above, c1 keeps its existing description when the
  // names differ.
  EXPECT_EQ(at(*slice, "/collections/3/name"), "Example Collection");
  EXPECT_EQ(at(*slice, "/collections/3/description"), "from the example");

  // The replacement takes the selection over from the collection it replaces.
  ASSERT_TRUE(slice->reduce({"collection/replaceCollection", Json::parse(R"j({
      "existingName": "API", "newCollection": {"id": "c1", "name": "API",
      "items": [{"id": "r1", "name": "L", "request": {}}]}})j")}));
  const Json replaced = at(*slice, "/collections/0");
  // The payload's own id is not used even though it equals the old one. The active collection
  // therefore has to be pointed at the new id, while the item selection survives because the new
  // items contain r1 as well.
  EXPECT_NE(replaced.at("id"), "c1");
  EXPECT_EQ(at(*slice, "/activeCollectionId"), replaced.at("id"));
  EXPECT_EQ(at(*slice, "/activeItemId"), "r1");
}

// Replace takes the incoming list as the full set of collections, whereas merge leaves those it
// does not mention in place.
TEST(CollectionSlice, SnapshotsReplaceOrMergeById) {
  // When c1 is missing from the replacement, the first incoming collection, c5, becomes active and
  // the item selection is cleared. When c1 is present, both ids stay, even with an empty items
  // list. Merge updates c2 at index 1, including its name, and appends c5 at index 2. A single bad
  // entry, the 7, refuses the complete list.
  runCases({
      {"replace without the active collection",
       "collection/applyCollectionsSnapshot",
       R"j({
           "mode": "replace", "collections": [{"id": "c5", "name": "Five", "items": []},
           {"id": "c2", "name": "Other", "items": []}]})j",
       true,
       {{"/collections/0/id", "c5"}, {"/activeCollectionId", "c5"}, {"/activeItemId", nullptr}}},
      {"replace keeping the active collection",
       "collection/applyCollectionsSnapshot",
       R"j({"mode": "replace", "collections": [{"id": "c1", "name": "API", "items": []}]})j",
       true,
       {{"/activeCollectionId", "c1"}, {"/activeItemId", "r1"}}},
      {"replace with nothing",
       "collection/applyCollectionsSnapshot",
       R"j({"mode": "replace", "collections": []})j",
       true,
       {{"/collections", Json::array()}, {"/activeCollectionId", nullptr}}},
      {"merge updates by id and appends the rest",
       "collection/applyCollectionsSnapshot",
       R"j({
           "mode": "merge", "collections": [{"id": "c2", "name": "Other v2", "description": "d",
           "items": [{"id": "n", "name": "N", "items": []}]},
           {"id": "c5", "name": "Five", "items": []}]})j",
       true,
       {{"/collections/0/name", "API"},
        {"/collections/1/name", "Other v2"},
        {"/collections/1/description", "d"},
        {"/collections/1/items/0/id", "n"},
        {"/collections/2/id", "c5"}}},
      {"a damaged list changes nothing",
       "collection/applyCollectionsSnapshot",
       R"j({"mode": "replace", "collections": [{"id": "c5", "name": "Five"}, 7]})j",
       false,
       {}},
  });
}

TEST(CollectionSlice, UpdateCollectionContent) {
  // The name changes only when updateName is set, and a clash blocks just the rename: with "OTHER"
  // the items are still replaced and the action counts as applied. A description missing from the
  // new content leaves "first" in place. The selection depends on whether the new items still
  // contain r1.
  runCases({
      {"items and description, name kept",
       "collection/updateCollectionContent",
       R"j({
           "existingId": "c1", "newContent": {"name": "Other", "description": "d",
           "items": [{"id": "r1", "name": "Login", "request": {}}]}})j",
       true,
       {{"/collections/0/name", "API"},
        {"/collections/0/description", "d"},
        {"/activeItemId", "r1"}}},
      {"the selection leaves with its node",
       "collection/updateCollectionContent",
       R"j({"existingId": "c1", "newContent": {"items": []}})j",
       true,
       {{"/collections/0/description", "first"}, {"/activeItemId", nullptr}}},
      {"rename when asked and free",
       "collection/updateCollectionContent",
       R"j({"existingId": "c1", "updateName": true, "newContent": {"name": "Core", "items": []}})j",
       true,
       {{"/collections/0/name", "Core"}}},
      {"no rename onto another collection's name",
       "collection/updateCollectionContent",
       R"j({
           "existingId": "c1", "updateName": true,
           "newContent": {"name": "OTHER", "items": []}})j",
       true,
       {{"/collections/0/name", "API"}, {"/collections/0/items", Json::array()}}},
      {"unknown collection",
       "collection/updateCollectionContent",
       R"j({"existingId": "nope", "newContent": {"items": []}})j",
       false,
       {}},
  });
}

TEST(CollectionSlice, StateJsonAndRestore) {
  CollectionSlice fresh;
  // Comparing the text and not the parsed value also fixes the order of the keys and requires
  // empty selections to be written as null instead of being left out.
  EXPECT_EQ(fresh.toJson().dump(),
            R"j({"collections":[],"activeCollectionId":null,"activeItemId":null,"favorites":[]})j");
  EXPECT_EQ(fresh.key(), "collection");
  EXPECT_TRUE(fresh.persisted());

  auto slice = makeSlice();
  CollectionSlice again;
  ASSERT_TRUE(again.restoreFrom(slice->toJson()));
  EXPECT_EQ(again.toJson().dump(), slice->toJson().dump()) << "what is written reads back alike";

  CollectionSlice partial;
  // Absent fields are accepted and end up empty. The favourite "x" matches no node and is kept all
  // the same, so restoring does not check favourites against the tree.
  EXPECT_TRUE(partial.restoreFrom(Json::parse(R"j({"favorites": ["x"]})j")));
  EXPECT_EQ(partial.toJson()["favorites"], Strings{"x"});
  EXPECT_EQ(partial.toJson()["collections"], Json::array());

  // In turn: no object at the top, collections that are not a list, an item id that is a number, a
  // favourite that is not a string, and a collection without a name. Each one has to be refused as
  // a whole, leaving the target equal to a new slice.
  for (const char* unusable :
       {R"j([])j", R"j({"collections": {}})j", R"j({"activeItemId": 3})j",
        R"j({"favorites": [1]})j", R"j({"collections": [{"id": "c", "items": []}]})j"}) {
    SCOPED_TRACE(unusable);
    CollectionSlice target;
    EXPECT_FALSE(target.restoreFrom(Json::parse(unusable)));
    EXPECT_EQ(target.toJson(), fresh.toJson());
  }
}

}  // namespace
}  // namespace vorlent::store

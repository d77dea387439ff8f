/*
 * Pins the behaviour of the collection tree: lookup by id and by index path, depth-first listings,
 * telling folders from requests, and copying a subtree with fresh ids. Most tests parse the same
 * small JSON collection and compare against paths and ids written out by hand, so changing that
 * fixture means updating those expectations. Lookups give pointers into the parsed collection,
 * which therefore has to stay alive while they are used. One walk also runs on a tree nested far
 * too deep for recursion.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "model/tree.h"

namespace vorlent::model {
namespace {

// a [ a1, b [ b1 ] ], top, c [ ]
Collection sampleCollection() {
  // Each request has an inner id, such as a1-spec, that differs from its node's id, so a lookup
  // that mixes the two up is noticed.
  Result<Collection> collection = parseCollection(ordered_json::parse(R"({
    "id": "col", "name": "Sample", "items": [
      {"id": "a", "name": "A", "items": [
        {"id": "a1", "name": "A1", "request": {"id": "a1-spec", "url": "/a1"}},
        {"id": "b", "name": "B", "color": "blue", "items": [
          {"id": "b1", "name": "B1", "request": {"id": "b1-spec", "url": "/b1"}}]}]},
      {"id": "top", "name": "Top", "request": {"id": "top-spec"}},
      {"id": "c", "name": "C", "items": []}]})"));
  // ASSERT cannot be used in a function that returns a value, so a failed parse is only recorded
  // here.
  EXPECT_TRUE(collection.ok()) << collection.message();
  return collection.value();
}

TEST(ModelTree, FindByIdGivesTheIndexPathFromTheRootList) {
  const Collection collection = sampleCollection();
  const struct {
    const char* id;
    IndexPath path;
  } cases[] = {
      {"a", {0}}, {"a1", {0, 0}}, {"b", {0, 1}},   {"b1", {0, 1, 0}}, {"top", {1}},
      {"c", {2}}, {"nope", {}},   {"a1-spec", {}},  // ids of the requests inside are not node ids
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const Found<const TreeItem> found = findById(collection.items, c.id);
    EXPECT_EQ(found.path, c.path);
    // An empty path stands for not found; no node can have it, since even a root node needs one
    // index.
    if (c.path.empty()) {
      EXPECT_EQ(found.item, nullptr);
    } else {
      ASSERT_NE(found.item, nullptr);
      EXPECT_EQ(itemId(*found.item), c.id);
      // Compares addresses, not contents: both lookups must lead to the same node in the tree, not
      // to a copy.
      EXPECT_EQ(itemAtPath(collection.items, found.path), found.item);
    }
  }
}

TEST(ModelTree, ItemAtPathRejectsPathsThatLeadNowhere) {
  const Collection collection = sampleCollection();
  EXPECT_EQ(itemAtPath(collection.items, {}), nullptr);
  // The root list holds a, top and c at 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(itemAtPath(collection.items, {3}), nullptr);
  EXPECT_EQ(itemAtPath(collection.items, {0, 0, 0}), nullptr);  // a1 is a request
  EXPECT_EQ(itemAtPath(collection.items, {2, 0}), nullptr);     // c is empty
}

TEST(ModelTree, MutableFindEditsTheTreeInPlace) {
  Collection collection = sampleCollection();
  // The collection is not const here, so the node comes back mutable and points into the
  // collection itself.
  Found<TreeItem> found = findById(collection.items, "b1");
  ASSERT_TRUE(found);
  itemName(*found.item) = "Renamed";
  EXPECT_EQ(itemName(*itemAtPath(collection.items, {0, 1, 0})), "Renamed");
}

TEST(ModelTree, AllIdsListsEveryNodeDepthFirst) {
  const Collection collection = sampleCollection();
  // A folder comes before its children, and its whole subtree before its next sibling, so b1
  // precedes top.
  EXPECT_EQ(allIds(collection.items), (std::vector<std::string>{"a", "a1", "b", "b1", "top", "c"}));
  EXPECT_TRUE(allIds({}).empty());
}

TEST(ModelTree, RequestsInWalksFoldersInTreeOrderAtAnyDepth) {
  const Collection collection = sampleCollection();
  std::vector<std::string> ids;
  for (const SavedRequest* saved : requestsIn(collection.items)) ids.push_back(saved->id);
  // These are node ids, not the ids of the requests inside, and the empty folder c adds nothing.
  EXPECT_EQ(ids, (std::vector<std::string>{"a1", "b1", "top"}));

  // Deeper than any call stack would take if the walk recursed.
  SavedRequest leaf;
  leaf.id = "leaf";
  std::vector<TreeItem> deep{leaf};
  // Each round wraps the whole list so far in one new folder, so the leaf ends up under 100000 of
  // them.
  for (int i = 0; i < 100000; ++i) {
    Folder folder;
    folder.items = std::move(deep);
    deep.clear();  // moved from: clear before reuse
    deep.emplace_back(std::move(folder));
  }
  const auto found = requestsIn(deep);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found.front()->id, "leaf");
  // Unwind the tree by hand: its own destructor would recurse as deep as it nests.
  while (!deep.empty() && isFolder(deep.front())) {
    // The inner list goes through a local because it lives inside deep: the assignment below
    // destroys the folder that held it, which by then is empty and shallow.
    std::vector<TreeItem> inner = std::move(std::get<Folder>(deep.front()).items);
    deep = std::move(inner);
  }
}

TEST(ModelTree, KindIsToldByShape) {
  // An items array makes a node a folder even when a request is present too. A null items counts
  // as absent, so the last case is a request.
  const struct {
    const char* json;
    bool folder;
  } cases[] = {
      {R"({"id":"x","name":"X","items":[]})", true},
      {R"({"id":"x","name":"X","items":[],"request":{}})", true},
      {R"({"id":"x","name":"X","request":{}})", false},
      {R"({"id":"x","name":"X","items":null,"request":{}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Result<TreeItem> item = parseTreeItem(ordered_json::parse(c.json));
    ASSERT_TRUE(item.ok()) << item.message();
    EXPECT_EQ(isFolder(item.value()), c.folder);
  }
}

// Every id in a subtree, node ids and request ids alike.
void collectEveryId(const TreeItem& item, std::vector<std::string>& ids) {
  ids.push_back(itemId(item));
  if (const auto* folder = std::get_if<Folder>(&item)) {
    for (const TreeItem& child : folder->items) collectEveryId(child, ids);
  } else {
    // A request node adds two ids, its own and that of the request inside, so a copy that renews
    // just one of them is caught.
    ids.push_back(std::get<SavedRequest>(item).request.id);
  }
}

TEST(ModelTree, CopyWithNewIdsRenewsEveryIdAndKeepsEverythingElse) {
  const Collection collection = sampleCollection();
  // This subtree has six ids to renew: a, a1, a1-spec, b, b1 and b1-spec.
  const TreeItem& original = collection.items[0];
  const TreeItem copy = copyWithNewIds(original);

  std::vector<std::string> before;
  std::vector<std::string> after;
  collectEveryId(original, before);
  collectEveryId(copy, after);
  ASSERT_EQ(after.size(), before.size());
  const std::set<std::string> oldIds(before.begin(), before.end());
  const std::set<std::string> newIds(after.begin(), after.end());
  EXPECT_EQ(newIds.size(), after.size()) << "copied ids repeat";
  for (const std::string& id : after) {
    EXPECT_EQ(id.size(), 36U) << id;
    EXPECT_EQ(oldIds.count(id), 0U) << id;
  }

  // Apart from ids the copy is the original: names, requests and kept members alike.
  ordered_json a = original;
  ordered_json b = copy;
  for (ordered_json* tree : {&a, &b}) {
    // flatten gives a separate object that maps JSON pointers such as /items/0/request/id to leaf
    // values, so the tree may be changed during the loop.
    const ordered_json leaves = tree->flatten();
    for (const auto& [pointer, value] : leaves.items()) {
      // The size check comes first because size() - 3 would wrap round on a shorter pointer and
      // make substr throw. The slash is matched too, so a member whose name merely ends in id is
      // left alone.
      if (pointer.size() >= 3 && pointer.substr(pointer.size() - 3) == "/id") {
        (*tree)[ordered_json::json_pointer(pointer)] = "";
      }
    }
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(itemId(collection.items[0]), "a") << "the original must be left alone";
}

}  // namespace
}  // namespace vorlent::model

#pragma once

// Operations on collection trees used by the store and the panels.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/collection.h"

namespace vorlent::model {

// Positions from the root list down to a node: path[0] indexes the root list, each further
// index the `items` of the folder reached so far.
using IndexPath = std::vector<std::size_t>;

template <typename Node>
struct Found {
  Node* item = nullptr;  // null when absent
  IndexPath path;        // empty when absent

  explicit operator bool() const { return item != nullptr; }
};

// The first node in depth-first order with that id, and its index path.
Found<const TreeItem> findById(const std::vector<TreeItem>& items, std::string_view id);
Found<TreeItem> findById(std::vector<TreeItem>& items, std::string_view id);

// The node at an index path, or null when the path leads nowhere.
const TreeItem* itemAtPath(const std::vector<TreeItem>& items, const IndexPath& path);
TreeItem* itemAtPath(std::vector<TreeItem>& items, const IndexPath& path);

// The ids of every node in the list and below, depth first, each node before its contents.
std::vector<std::string> allIds(const std::vector<TreeItem>& items);

// Every saved request in the list and below, depth first in tree order. Walks with its own
// stack: an imported file may nest folders deeper than the call stack allows.
std::vector<const SavedRequest*> requestsIn(const std::vector<TreeItem>& items);

bool isFolder(const TreeItem& item);
const std::string& itemId(const TreeItem& item);
const std::string& itemName(const TreeItem& item);
std::string& itemId(TreeItem& item);
std::string& itemName(TreeItem& item);

// A deep copy in which every Folder, every SavedRequest and every RequestSpec has a new id.
TreeItem copyWithNewIds(const TreeItem& item);
std::vector<TreeItem> copyWithNewIds(const std::vector<TreeItem>& items);

}  // namespace vorlent::model

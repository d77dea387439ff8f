/*
 * Finds, lists and copies items in a tree of folders and saved requests kept as nested vectors. A
 * lookup by id yields a pointer and an index path, and itemAtPath follows such a path back to the
 * item. The pointers handed out lead into the caller's vectors, so they hold only until those
 * vectors change.
 */
#include "model/tree.h"

#include <utility>
#include <variant>

#include "model/id.h"

namespace vorlent::model {
namespace {

// Searches depth first, using found.path as a stack: an index is pushed before its item is tested
// and popped once its subtree has missed. The second item of the folder at index 2 gives {2, 1}.
// With duplicate ids the first in tree order wins.
template <typename Items, typename Node>
bool findIn(Items& items, std::string_view id, Found<Node>& found) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto& item = items[i];
    found.path.push_back(i);
    if (itemId(item) == id) {
      found.item = &item;
      return true;
    }
    if (auto* folder = std::get_if<Folder>(&item); folder != nullptr) {
      if (findIn(folder->items, id, found)) return true;
    }
    found.path.pop_back();
  }
  return false;
}

template <typename Items>
auto* atPath(Items& items, const IndexPath& path) {
  Items* level = &items;
  // The type follows Items, giving a const or a mutable pointer; items[0] is not evaluated, so an
  // empty list is fine. An empty path returns this null.
  decltype(&items[0]) item = nullptr;
  for (std::size_t step = 0; step < path.size(); ++step) {
    // level is null once a step has landed on a request, so a path that goes on below one gives
    // null. It must be tested before the size.
    if (level == nullptr || path[step] >= level->size()) return decltype(item){nullptr};
    item = &(*level)[path[step]];
    auto* folder = std::get_if<Folder>(item);
    level = folder != nullptr ? &folder->items : nullptr;
  }
  return item;
}

void collectIds(const std::vector<TreeItem>& items, std::vector<std::string>& ids) {
  for (const TreeItem& item : items) {
    ids.push_back(itemId(item));
    if (const auto* folder = std::get_if<Folder>(&item); folder != nullptr) {
      collectIds(folder->items, ids);
    }
  }
}

}  // namespace

Found<const TreeItem> findById(const std::vector<TreeItem>& items, std::string_view id) {
  Found<const TreeItem> found;
  if (!findIn(items, id, found)) found.path.clear();
  return found;
}

Found<TreeItem> findById(std::vector<TreeItem>& items, std::string_view id) {
  Found<TreeItem> found;
  if (!findIn(items, id, found)) found.path.clear();
  return found;
}

const TreeItem* itemAtPath(const std::vector<TreeItem>& items, const IndexPath& path) {
  return atPath(items, path);
}

TreeItem* itemAtPath(std::vector<TreeItem>& items, const IndexPath& path) {
  return atPath(items, path);
}

std::vector<std::string> allIds(const std::vector<TreeItem>& items) {
  std::vector<std::string> ids;
  collectIds(items, ids);
  return ids;
}

bool isFolder(const TreeItem& item) {
  return std::holds_alternative<Folder>(item);
}

const std::string& itemId(const TreeItem& item) {
  // The explicit return type matters: without it the lambda would return a copy and the reference
  // would dangle.
  return std::visit([](const auto& node) -> const std::string& { return node.id; }, item);
}

const std::string& itemName(const TreeItem& item) {
  return std::visit([](const auto& node) -> const std::string& { return node.name; }, item);
}

std::string& itemId(TreeItem& item) {
  return std::visit([](auto& node) -> std::string& { return node.id; }, item);
}

std::string& itemName(TreeItem& item) {
  return std::visit([](auto& node) -> std::string& { return node.name; }, item);
}

TreeItem copyWithNewIds(const TreeItem& item) {
  if (const auto* folder = std::get_if<Folder>(&item); folder != nullptr) {
    // Built member by member so that the subtree is copied just once, with new ids. A member added
    // to Folder must be added here too.
    Folder copy;
    copy.id = newId();
    copy.name = folder->name;
    copy.description = folder->description;
    copy.items = copyWithNewIds(folder->items);
    copy.extra = folder->extra;
    return copy;
  }
  SavedRequest copy = std::get<SavedRequest>(item);
  copy.id = newId();
  // The inner request has an id of its own, which would otherwise be shared with the original.
  copy.request.id = newId();
  return copy;
}

std::vector<TreeItem> copyWithNewIds(const std::vector<TreeItem>& items) {
  std::vector<TreeItem> copies;
  copies.reserve(items.size());
  for (const TreeItem& item : items) copies.push_back(copyWithNewIds(item));
  return copies;
}

std::vector<const SavedRequest*> requestsIn(const std::vector<TreeItem>& items) {
  std::vector<const SavedRequest*> out;
  // Each entry pairs a list with the index of its next item. This replaces recursion and keeps
  // tree order: a request, a folder holding one, then another come out in that order.
  std::vector<std::pair<const std::vector<TreeItem>*, std::size_t>> stack{{&items, 0}};
  while (!stack.empty()) {
    auto& [list, index] = stack.back();
    if (index >= list->size()) {
      stack.pop_back();
      continue;
    }
    // The index must advance before emplace_back below, which may move the stack's entries and
    // leave list and index dangling. item refers into the tree and stays valid.
    const TreeItem& item = (*list)[index++];
    if (const auto* folder = std::get_if<Folder>(&item)) {
      stack.emplace_back(&folder->items, 0);
    } else {
      out.push_back(&std::get<SavedRequest>(item));
    }
  }
  return out;
}

}  // namespace vorlent::model

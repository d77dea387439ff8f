#pragma once

// Collections: trees of folders and saved requests.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/result.h"
#include "model/json_fwd.h"
#include "model/request.h"

namespace vorlent::model {

struct Folder;

// A leaf of a collection tree.
struct SavedRequest {
  std::string id;  // unique within the whole store
  std::string name;
  RequestSpec request;
  Extra extra;

  bool operator==(const SavedRequest&) const = default;
};

// A node of a collection tree. In JSON nothing marks the kind but the shape: an object with an
// `items` list is a Folder (even when it also has a `request`), one with a `request` is a
// SavedRequest.
using TreeItem = std::variant<Folder, SavedRequest>;

struct Folder {
  std::string id;  // a stored folder without one reads with a new id
  std::string name;
  std::optional<std::string> description;
  std::vector<TreeItem> items;
  Extra extra;

  bool operator==(const Folder&) const = default;
};

struct Collection {
  std::string id;  // a stored collection without one reads with a new id
  std::string name;
  std::optional<std::string> description;
  std::vector<TreeItem> items;  // display order
  Extra extra;

  bool operator==(const Collection&) const = default;
};

// nlohmann finds these hooks by their names.
// NOLINTBEGIN(readability-identifier-naming)
void to_json(ordered_json& json, const SavedRequest& request);
void from_json(const ordered_json& json, SavedRequest& request);
void to_json(ordered_json& json, const Folder& folder);
void from_json(const ordered_json& json, Folder& folder);
void to_json(ordered_json& json, const Collection& collection);
void from_json(const ordered_json& json, Collection& collection);

// Found by argument-dependent lookup through the variant's alternatives; reading tells the kind
// by the node's shape.
void to_json(ordered_json& json, const TreeItem& item);
void from_json(const ordered_json& json, TreeItem& item);
// NOLINTEND(readability-identifier-naming)

Result<TreeItem> parseTreeItem(const ordered_json& json);

Result<SavedRequest> parseSavedRequest(const ordered_json& json);
Result<Collection> parseCollection(const ordered_json& json);

}  // namespace vorlent::model

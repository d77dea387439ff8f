#pragma once

// The `collection` slice: every collection tree, the selection in the sidebar and the
// favourite collections and folders.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/collection.h"
#include "store/slice.h"

namespace vorlent::store {

struct CollectionState {
  std::vector<model::Collection> collections;
  std::optional<std::string> activeCollectionId;
  std::optional<std::string> activeItemId;  // the selected tree node
  std::vector<std::string> favorites;       // ids of collections and folders

  bool operator==(const CollectionState&) const = default;
};

// {"collections", "activeCollectionId", "activeItemId", "favorites"}, ids null when unset.
void to_json(Json& json, const CollectionState& state);

// `name` when no node of `names` has the same name (letter case ignored), else the first of
// "name (1)", "name (2)", ... that is free.
std::string uniqueCopyName(const std::vector<std::string>& names, const std::string& name);

// The name a duplicated request gets among its siblings: the name without a trailing "(Copy)"
// or "(n)", followed by the first free " (n)", n counting from 1.
std::string duplicateName(const std::vector<std::string>& siblingNames, const std::string& name);

// The collection whose tree holds a node of that id, or null.
const model::Collection* collectionContaining(const CollectionState& state,
                                              std::string_view itemId);

class CollectionSlice : public TypedSlice<CollectionState> {
 public:
  CollectionSlice();

  [[nodiscard]] std::string_view key() const override { return "collection"; }
  [[nodiscard]] bool persisted() const override { return true; }

  [[nodiscard]] std::optional<BulkMember> bulkMember() const override {
    return BulkMember{"collections", collectionsVersion_};
  }
  [[nodiscard]] Json mirrorJsonWithoutBulk() const override;

 protected:
  bool apply(const Action& action) override;
  bool restore(const Json& stored) override;

 private:
  std::uint64_t collectionsVersion_ = 0;
};

}  // namespace vorlent::store

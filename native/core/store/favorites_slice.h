#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/history.h"
#include "store/slice.h"
#include "store/slice_clock.h"

namespace vorlent::store {

struct FavoritesState {
  std::vector<model::BookmarkedRequest> savedRequests;
  // Ids of the bookmarks whose `isFavorite` is set.
  std::vector<std::string> favorites;

  bool operator==(const FavoritesState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const FavoritesState& state);
// NOLINTEND(readability-identifier-naming)

// Bookmarked copies of requests. Bookmark names are unique without regard to letter case: an
// action that would break that is ignored (saving under a taken name updates that bookmark).
class FavoritesSlice : public TypedSlice<FavoritesState> {
 public:
  explicit FavoritesSlice(NowMs nowMs = {});

  [[nodiscard]] std::string_view key() const override { return "favorites"; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store

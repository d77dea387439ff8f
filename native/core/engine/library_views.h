#pragma once

// What the collections and environments panels show beside the slices, worked out by the host
// after each change so the page renders it instead of deciding it.
#include <string_view>

#include "model/json_fwd.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/favorites_slice.h"

namespace vorlent::engine {

// The whole value, trimmed, is one `{{name}}` reference: a value still to be filled in.
bool isPlaceholderValue(std::string_view value);

// {"starredRequestIds": [...]}: the saved requests starred by the favourites' matching rule.
model::ordered_json collectionView(const store::CollectionState& collections,
                                   const store::FavoritesState& favorites);

// {"environmentId", "name", "rows"}: the Variables tab's environment (the active one, else the
// first; a null id and no rows when there is none) and one row per variable. A secret-named or
// secret-typed variable's value is never part of its row.
model::ordered_json environmentView(const store::EnvironmentState& environments);

}  // namespace vorlent::engine

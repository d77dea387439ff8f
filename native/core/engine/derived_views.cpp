#include "engine/derived_views.h"

#include "engine/library_views.h"
#include "engine/request_view.h"
#include "store/request_slice.h"

namespace vorlent::engine {

void deriveViews(store::UiMirror& mirror, const store::Store& store) {
  // What the editor shows beside the request's fields, decided here rather than in the page.
  if (const auto* request = dynamic_cast<const store::RequestSlice*>(store.find("request"))) {
    mirror.derive("requestView", "request", [request] { return requestView(request->state()); });
  }
  const auto* collections = dynamic_cast<const store::CollectionSlice*>(store.find("collection"));
  const auto* favorites = dynamic_cast<const store::FavoritesSlice*>(store.find("favorites"));
  if (collections != nullptr && favorites != nullptr) {
    mirror.derive("collectionView", std::vector<std::string>{"collection", "favorites"},
                  [collections, favorites] {
                    return collectionView(collections->state(), favorites->state());
                  });
  }
  if (const auto* environments =
          dynamic_cast<const store::EnvironmentSlice*>(store.find("environment"))) {
    mirror.derive("environmentView", "environment",
                  [environments] { return environmentView(environments->state()); });
  }
}

}  // namespace vorlent::engine

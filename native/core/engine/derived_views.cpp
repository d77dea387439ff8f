/*
 * Registers views computed from store slices with the UI mirror. Each registration names the
 * slices the view depends on and passes a function that builds it from their current state. A view
 * is skipped when a slice it needs is absent, except that the request view can do without
 * environments.
 */
#include "engine/derived_views.h"

#include "engine/library_views.h"
#include "engine/request_view.h"
#include "store/environment_slice.h"
#include "store/request_slice.h"

namespace vorlent::engine {

// The functions registered here capture raw slice pointers, so the slices must stay alive as long
// as the mirror may call them.
void deriveViews(store::UiMirror& mirror, const store::Store& store) {
  // What the editor shows beside the request's fields, decided here rather than in the page.
  // Which placeholders are missing depends on the active environment too.
  const auto* request = dynamic_cast<const store::RequestSlice*>(store.find("request"));
  const auto* environments =
      dynamic_cast<const store::EnvironmentSlice*>(store.find("environment"));
  if (request != nullptr && environments != nullptr) {
    mirror.derive(
        "requestView", std::vector<std::string>{"request", "environment"}, [request, environments] {
          // The active environment is looked up on each call instead of being captured, so
          // switching or editing environments cannot leave a stale pointer behind.
          const auto& state = environments->state();
          const model::Environment* active =
              state.activeEnvironmentId ? store::findEnvironment(state, *state.activeEnvironmentId)
                                        : nullptr;
          return requestView(request->state(), active);
        });
  } else if (request != nullptr) {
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
  if (environments != nullptr) {
    mirror.derive("environmentView", "environment",
                  [environments] { return environmentView(environments->state()); });
  }
}

}  // namespace vorlent::engine

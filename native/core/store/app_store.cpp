/*
 * Assembles the application's store: it builds the slices, moves them into a Store, pairs that
 * with a ChangeTracker and registers two middlewares. The caller receives both in one AppStore,
 * the store owned uniquely and the tracker shared.
 */
#include "store/app_store.h"

#include "store/collection_slice.h"
#include "store/cookie_jar_slice.h"
#include "store/environment_slice.h"
#include "store/favorites_slice.h"
#include "store/history_slice.h"
#include "store/openapi_slice.h"
#include "store/recents_slice.h"
#include "store/request_slice.h"
#include "store/response_body_cache_slice.h"
#include "store/secret_runtime_slice.h"
#include "store/ui_slice.h"
#include "store/workspace_intent_slice.h"
#include "store/workspace_sync_slice.h"

namespace vorlent::store {

AppStore createAppStore(const NowMs& nowMs) {
  std::vector<std::unique_ptr<SliceBase>> slices;
  slices.push_back(std::make_unique<RequestSlice>());
  slices.push_back(std::make_unique<EnvironmentSlice>());
  slices.push_back(std::make_unique<CollectionSlice>());
  slices.push_back(std::make_unique<UiSlice>());
  slices.push_back(std::make_unique<HistorySlice>());
  slices.push_back(std::make_unique<ResponseBodyCacheSlice>());
  // This slice and the next three take the caller's clock; the others are built without one.
  slices.push_back(std::make_unique<FavoritesSlice>(nowMs));
  slices.push_back(std::make_unique<CookieJarSlice>(nowMs));
  slices.push_back(std::make_unique<RecentsSlice>(nowMs));
  slices.push_back(std::make_unique<WorkspaceSyncSlice>(nowMs));
  slices.push_back(std::make_unique<WorkspaceIntentSlice>());
  slices.push_back(std::make_unique<SecretRuntimeSlice>());
  slices.push_back(std::make_unique<OpenApiSlice>());

  AppStore app{std::make_unique<Store>(std::move(slices)), std::make_shared<ChangeTracker>()};
  // Both middlewares go in before the store is returned, so no action from a caller can run ahead
  // of them.
  app.store->use(secretCaptureMiddleware());
  app.store->use(app.changes->middleware());
  return app;
}

}  // namespace vorlent::store

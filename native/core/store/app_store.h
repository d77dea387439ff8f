#pragma once

#include <memory>

#include "store/change_tracker.h"
#include "store/slice_clock.h"
#include "store/store.h"

namespace vorlent::store {

// The application's store: the thirteen slices in their fixed order and the program's
// middleware (secret capture, then the change tracker; the autosave trigger plugs in after it).
// Persistence and the UI mirror listen to it from outside.
struct AppStore {
  std::unique_ptr<Store> store;
  std::shared_ptr<ChangeTracker> changes;
};

AppStore createAppStore(const NowMs& nowMs = {});

}  // namespace vorlent::store

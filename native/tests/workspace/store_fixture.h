#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "model/collection.h"
#include "model/environment.h"
#include "platform/temp_dir.h"
#include "store/app_store.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/manual_executor.h"
#include "workspace/workspace_sync.h"

namespace vorlent::workspace::testing {

// An app store with its workspace sync on a hand-driven clock, and a folder to work in.
class StoreWithSync : public ::testing::Test {
 protected:
  [[nodiscard]] const std::vector<model::Collection>& collections() const {
    return app.store->get<store::CollectionSlice>().state().collections;
  }
  [[nodiscard]] const std::vector<model::Environment>& environments() const {
    return app.store->get<store::EnvironmentSlice>().state().environments;
  }

  platform::testing::TempDir folder;
  store::ManualExecutor executor;
  store::AppStore app = store::createAppStore([this] { return executor.now().count(); });
  WorkspaceSync sync{*app.store, *app.changes, executor, [this] { return executor.now().count(); }};
};

}  // namespace vorlent::workspace::testing

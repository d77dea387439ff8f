#include "store/data_backup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_slices.h"
#include "store/app_store.h"
#include "store/manual_executor.h"
#include "store/persistence.h"

namespace vorlent::store {
namespace {

using testing::MemoryTarget;

// A running program's store with its persistence, and what the next start reads back.
struct Program {
  AppStore app = createAppStore();
  ManualExecutor executor;
  std::shared_ptr<MemoryTarget> target = std::make_shared<MemoryTarget>();
  Persistence persistence{*app.store, target, executor};

  Program() {
    persistence.restore();
    persistence.markRestoreComplete();
  }

  void dispatch(const std::string& type, Json payload) {
    ASSERT_TRUE(app.store->dispatch(Action(type, std::move(payload)))) << type;
    executor.runPending();
  }

  // The collections a fresh start restores from what was written.
  Json collectionsAfterRestart() {
    AppStore next = createAppStore();
    auto nextTarget = std::make_shared<MemoryTarget>();
    nextTarget->value = target->value;
    ManualExecutor nextExecutor;
    Persistence restoring{*next.store, nextTarget, nextExecutor};
    restoring.restore();
    return next.store->find("collection")->toJson()["collections"];
  }

  Json state(const std::string& key) { return app.store->find(key)->toJson(); }
};

// The slices are replaced outside of any action; what is replaced must still be written, or the
// next start would bring back what the user cleared or miss what was restored.
TEST(DataBackupTest, ReplacedStateIsPersistedAndTheWorkspaceLinkStaysOnRestore) {
  Program program;
  program.dispatch("collection/addCollection", Json{{"name", "Shop"}});
  program.dispatch("workspaceSync/linkWorkspace", Json("/work/shop"));
  const Json collections = program.state("collection")["collections"];
  const std::string text = writeBackup(*program.app.store, "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(text.find("/work/shop"), std::string::npos) << "the link belongs to this machine";

  ASSERT_TRUE(clearAllData(*program.app.store));
  program.executor.runPending();
  EXPECT_TRUE(program.collectionsAfterRestart().empty());
  EXPECT_TRUE(program.state("workspaceSync")["linkedWorkspace"].is_null());

  program.dispatch("workspaceSync/linkWorkspace", Json("/work/other"));
  auto backup = readBackup(text);
  ASSERT_TRUE(backup) << backup.message();
  EXPECT_EQ(backup->createdAt, "2026-01-01T00:00:00.000Z");
  ASSERT_TRUE(restoreBackup(*program.app.store, *backup));
  program.executor.runPending();
  EXPECT_EQ(program.collectionsAfterRestart(), collections);
  EXPECT_EQ(program.state("workspaceSync")["linkedWorkspace"]["path"], "/work/other");
}

// A backup that says nothing of a slice leaves that slice as a first start has it, not as it
// was before the restore: restoring means the backup's data and nothing else.
TEST(DataBackupTest, SlicesTheBackupLeavesOutStartEmpty) {
  Program program;
  program.dispatch("collection/addCollection", Json{{"name", "Shop"}});
  auto backup = readBackup(R"({"format": "vorlent-backup", "version": 1, "state": {}})");
  ASSERT_TRUE(backup) << backup.message();
  ASSERT_TRUE(restoreBackup(*program.app.store, *backup));
  EXPECT_TRUE(program.state("collection")["collections"].empty());
}

}  // namespace
}  // namespace vorlent::store

// The secret values kept in step between the store and a vault: written through as they change,
// loaded again at start, and never anywhere but the vault.
#include "engine/secret_sync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kv_storage.h"
#include "platform/temp_dir.h"
#include "secrets/secret_vault.h"
#include "store/app_store.h"
#include "store/manual_executor.h"
#include "store/persistence.h"
#include "store/secret_runtime_slice.h"
#include "store/storage_persist_target.h"

namespace vorlent::engine {
namespace {

namespace fs = std::filesystem;
using platform::testing::readBytes;
using platform::testing::TempDir;
using secrets::FileSecretVault;
using secrets::SecretVault;

constexpr const char* kSecret = "correct-horse-battery-staple";

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

// The program's store with the secret file under `dir`, as the host wires it.
struct Running {
  store::AppStore app = store::createAppStore();
  FileSecretVault vault;
  std::vector<std::string> notices;
  SecretSync sync;

  explicit Running(const fs::path& dir)
      : vault(dir), sync(*app.store, vault, [this](const std::string& level, const std::string& m) {
          notices.push_back(level + ": " + m);
        }) {}
  store::Store& store() { return *app.store; }
  std::optional<std::string> value(const char* environment, const char* name) {
    return store().get<store::SecretRuntimeSlice>().value(environment, name);
  }
};

void addSecret(store::Store& store, const char* key, const char* value) {
  store.dispatch({"environment/addTypedVariable",
                  {{"environmentId", "e1"}, {"key", key}, {"value", value}, {"type", "secret"}}});
}

TEST(FileSecretVault, ValuesSurviveARestart) {
  TempDir dir;
  {
    Running first(dir.path());
    ASSERT_TRUE(first.sync.hydrate().ok()) << "no file yet is an empty vault";
    first.store().dispatch({"environment/addEnvironment", {{"id", "e1"}, {"name", "Dev"}}});
    addSecret(first.store(), "pw", kSecret);
    addSecret(first.store(), "gone", "x");
    first.store().dispatch(
        {"environment/deleteVariable", {{"environmentId", "e1"}, {"key", "gone"}}});
    EXPECT_EQ(first.store().get<store::SecretRuntimeSlice>().toJson()["modifiedKeys"],
              store::Json::object())
        << "marked saved once written";
    EXPECT_TRUE(first.notices.empty());
  }
  EXPECT_EQ(modeOf(dir.path() / "secrets.json"), 0600U);

  Running second(dir.path());
  ASSERT_TRUE(second.sync.hydrate().ok());
  EXPECT_EQ(second.value("e1", "pw"), kSecret);
  EXPECT_FALSE(second.value("e1", "gone")) << "a dropped value left the file too";
  EXPECT_EQ(second.store().get<store::SecretRuntimeSlice>().toJson()["modifiedKeys"],
            store::Json::object());
}

// Fails every write, to see the sync keep the marks for a later try.
class BrokenVault : public SecretVault {
 public:
  Result<std::map<std::string, std::string>> loadAll() override {
    return std::map<std::string, std::string>{};
  }
  Status save(const std::string&, const std::string&) override {
    ++saves;
    return Error{"disk full", {}};
  }
  Status remove(const std::string&) override { return okStatus(); }
  [[nodiscard]] std::string describe() const override { return "broken"; }
  int saves = 0;
};

TEST(SecretSync, FailedWritesAreReportedOnceAndStayMarked) {
  auto app = store::createAppStore();
  BrokenVault vault;
  std::vector<std::string> notices;
  SecretSync sync(*app.store, vault, [&](const std::string& level, const std::string& message) {
    notices.push_back(level + ": " + message);
  });
  app.store->dispatch({"environment/addEnvironment", {{"id", "e1"}, {"name", "Dev"}}});
  addSecret(*app.store, "pw", kSecret);
  addSecret(*app.store, "pw2", kSecret);
  EXPECT_EQ(
      notices,
      (std::vector<std::string>{"error: Secret values could not be saved to broken: disk full"}));
  EXPECT_EQ(app.store->get<store::SecretRuntimeSlice>().state().modifiedKeys,
            (std::vector<std::string>{"e1:pw", "e1:pw2"}));
  EXPECT_GE(vault.saves, 2);
}

// Every file under the folder, recursively.
std::vector<fs::path> filesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

TEST(SecretSync, OnlyTheSecretFileEverHoldsTheValue) {
  TempDir dir;
  {
    Running running(dir.path());
    store::ManualExecutor executor;
    store::Persistence persistence(running.store(),
                                   std::make_shared<store::StoragePersistTarget>(
                                       std::make_shared<platform::KeyValueStorage>(dir.path())),
                                   executor);
    persistence.restore();
    ASSERT_TRUE(running.sync.hydrate().ok());
    persistence.markRestoreComplete();

    running.store().dispatch(
        {"environment/addEnvironment",
         {{"id", "e1"},
          {"name", "Dev"},
          {"variables", {{"token", {{"value", kSecret}, {"type", "secret"}}}}}}});
    addSecret(running.store(), "pw", kSecret);
    running.store().dispatch({"environment/setActiveEnvironment", "e1"});
    executor.advance(std::chrono::seconds(5));
    ASSERT_TRUE(persistence.flush().ok());
  }

  const auto files = filesUnder(dir.path());
  ASSERT_GE(files.size(), 2U) << "the store and the secret file were both written";
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const bool holds = readBytes(file).find(kSecret) != std::string::npos;
    EXPECT_EQ(holds, file.filename() == "secrets.json");
  }

  // And the values come back with a restart.
  Running again(dir.path());
  ASSERT_TRUE(again.sync.hydrate().ok());
  EXPECT_EQ(again.value("e1", "token"), kSecret);
  EXPECT_EQ(again.value("e1", "pw"), kSecret);
}

}  // namespace
}  // namespace vorlent::engine

#include "secrets/secret_vault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/kv_storage.h"
#include "secrets/secret_sync.h"
#include "store/app_store.h"
#include "store/manual_executor.h"
#include "store/persistence.h"
#include "store/secret_runtime_slice.h"
#include "store/storage_persist_target.h"

namespace vorlent::secrets {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecret = "correct-horse-battery-staple";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorlent-secrets-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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

TEST(FileSecretVault, FileModeAndDamagedFiles) {
  TempDir dir;
  const fs::path file = dir.path() / "secrets.json";
  {
    std::ofstream out(file);
    out << R"({"e1:a": "1", "e1:n": 5})";
  }
  ::chmod(file.c_str(), 0644);
  FileSecretVault vault(dir.path());
  auto loaded = vault.loadAll();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, (std::map<std::string, std::string>{{"e1:a", "1"}})) << "non-text skipped";
  EXPECT_EQ(modeOf(file), 0600U) << "a file others could read is closed to them";

  {
    std::ofstream out(file, std::ios::trunc);
    out << "{not json";
  }
  FileSecretVault damaged(dir.path());
  auto failed = damaged.loadAll();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message().find("not json"), std::string::npos);
  EXPECT_EQ(readText(dir.path() / "secrets.json.unreadable"), "{not json") << "kept aside";
  ASSERT_TRUE(damaged.save("e1:b", "2").ok());
  EXPECT_EQ(*damaged.loadAll(), (std::map<std::string, std::string>{{"e1:b", "2"}}));
  EXPECT_TRUE(damaged.remove("e1:missing").ok());
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path() << " left behind";
  }
}

TEST(FileSecretVault, CreatesTheDataFolderAndReportsWhatItCannotWrite) {
  TempDir dir;
  FileSecretVault nested(dir.path() / "a" / "b");
  ASSERT_TRUE(nested.save("k", "v").ok());
  EXPECT_EQ(modeOf(dir.path() / "a" / "b" / "secrets.json"), 0600U);

  // A folder in the file's place: the save fails and says why, and leaves no temporary file.
  fs::create_directories(dir.path() / "c" / "secrets.json");
  FileSecretVault blocked(dir.path() / "c");
  EXPECT_FALSE(blocked.save("k", "v").ok());
  for (const auto& entry : fs::directory_iterator(dir.path() / "c")) {
    EXPECT_EQ(entry.path().filename(), "secrets.json") << entry.path() << " left behind";
  }
}

TEST(FileSecretVault, NeverWritesThroughALinkPlantedBesideIt) {
  TempDir dir;
  const fs::path victim = dir.path() / "victim.txt";
  {
    std::ofstream out(victim);
    out << "untouched";
  }
  fs::create_directories(dir.path() / "v");
  fs::create_symlink(victim, dir.path() / "v" / "secrets.json.tmp");
  FileSecretVault vault(dir.path() / "v");
  const Status saved = vault.save("k", "v");
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(readText(victim), "untouched");
  EXPECT_EQ(modeOf(dir.path() / "v" / "secrets.json"), 0600U);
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
    const bool holds = readText(file).find(kSecret) != std::string::npos;
    EXPECT_EQ(holds, file.filename() == "secrets.json");
  }

  // And the values come back with a restart.
  Running again(dir.path());
  ASSERT_TRUE(again.sync.hydrate().ok());
  EXPECT_EQ(again.value("e1", "token"), kSecret);
  EXPECT_EQ(again.value("e1", "pw"), kSecret);
}

}  // namespace
}  // namespace vorlent::secrets

/*
 * Runs FileSecretVault against real files in a throwaway directory and checks what it loads, which
 * mode it leaves on secrets.json, how it treats a file it cannot parse and where its writes land.
 * Each test first puts files, folders or links in place, lets the vault act, then looks at the
 * disk itself through readText and modeOf as well as at the returned status.
 */
#include "secrets/secret_vault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlent::secrets {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorlent-secrets-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer it is given, so the pattern has to be a
    // writable string and not a literal.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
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
  // The chmod above fixes the starting mode at 0644 whatever the umask is, so 0600 here can only
  // come from the vault.
  EXPECT_EQ(modeOf(file), 0600U) << "a file others could read is closed to them";

  {
    std::ofstream out(file, std::ios::trunc);
    out << "{not json";
  }
  FileSecretVault damaged(dir.path());
  auto failed = damaged.loadAll();
  ASSERT_FALSE(failed.ok());
  // The error must not quote the file's text, which may hold secrets.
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
  // If save opened this name and followed the link, the new contents would land in victim.txt.
  fs::create_symlink(victim, dir.path() / "v" / "secrets.json.tmp");
  FileSecretVault vault(dir.path() / "v");
  const Status saved = vault.save("k", "v");
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(readText(victim), "untouched");
  EXPECT_EQ(modeOf(dir.path() / "v" / "secrets.json"), 0600U);
}

}  // namespace
}  // namespace vorlent::secrets

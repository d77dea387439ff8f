/*
 * Checks how the application's data folder is chosen: an explicit override wins, then an absolute
 * XDG_DATA_HOME, then .local/share under HOME, and last the account database. The tests steer the
 * choice through environment variables, which a scoped guard puts back afterwards. The environment
 * belongs to the whole process, so these tests must not share it with threads that read or change
 * it.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vorlent::platform {
namespace {

// Sets or unsets one environment variable for the duration of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before set runs, because setenv may invalidate the pointer that getenv returned. If
    // the variable was not set, old_ stays empty and the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

  // Only the pointer is kept, so the name must outlive the guard, as the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppDataDir, PicksOverrideThenXdgDataHomeThenHome) {
  // A relative or empty XDG_DATA_HOME is passed over as if it were not set. The override is taken
  // as the folder itself, with no application name appended.
  const struct {
    std::optional<std::string> overrideDir;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"/portable/data", "/xdg", "/home/u", "/portable/data"},
      {std::nullopt, "/xdg", "/home/u", "/xdg/com.kestrine.app.dev"},
      {std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/com.kestrine.app.dev"},
      {std::nullopt, "", "/home/u", "/home/u/.local/share/com.kestrine.app.dev"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/com.kestrine.app.dev"},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv home("HOME", c.home);
    const auto dir = appDataDir(c.overrideDir);
    ASSERT_TRUE(dir.ok()) << dir.message();
    EXPECT_EQ(dir->string(), c.expected);
  }
}

TEST(AppDataDir, RelativeOverrideBecomesAbsolute) {
  const auto dir = appDataDir(std::string("data"));
  ASSERT_TRUE(dir.ok()) << dir.message();
  EXPECT_TRUE(dir->is_absolute());
  EXPECT_EQ(dir->filename(), "data");
}

TEST(AppDataDir, WithoutHomeFallsBackToAccountDatabase) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  const auto dir = appDataDir(std::nullopt);
  ASSERT_TRUE(dir.ok()) << dir.message();
  EXPECT_TRUE(dir->is_absolute());
  // The rest of the path depends on the account that runs the test, so just the last part is
  // compared.
  EXPECT_EQ(dir->filename(), "com.kestrine.app.dev");
}

TEST(AppDataDir, EmptyOverrideIsAnError) {
  // An empty string is still an override that was given, unlike nullopt, so there is no fallback
  // to the environment.
  const auto dir = appDataDir(std::string());
  ASSERT_FALSE(dir.ok());
  EXPECT_TRUE(dir.message().starts_with("Failed to get app data directory"));
}

}  // namespace
}  // namespace vorlent::platform

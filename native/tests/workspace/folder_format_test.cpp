#include "workspace/folder_format.h"

#include <gtest/gtest.h>

#include "workspace_fixture.h"

namespace vorlent::workspace {
namespace {

TEST(SanitizeFileName, FollowsTheNameRule) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Users & Orders (v2)", "users-and-orders-v2"},
      {"?", "unnamed"},
      {"..", "unnamed"},
      {".", "unnamed"},
      {"   ", "unnamed"},
      {"  Get  User  ", "get-user"},
      {"a - b", "a-b"},
      {"--x--", "x"},
      {"a(-)b", "a-b"},
      {"tab\there", "tab-here"},
      {"no\u00a0break", "no-break"},
      {"@#!$%^*()+=[]{}|\\:;\"'<>,?/", "unnamed"},
      {"café.v1_~x", "café.v1_~x"},
      {"a/../../etc", "a....etc"},
      {"Ordini – Ufficio", "ordini-–-ufficio"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(sanitizeFileName(name), expected) << name;
  }
}

TEST(JoinPath, TrimsSeparatorsAndSkipsEmptyParts) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"/root/", "collections"}, "/root/collections"},
      {{"/root\\", "/a/", "", "b.json"}, "/root/a/b.json"},
      {{"/", "a"}, "/a"},
      {{"rel", "//x//"}, "rel/x"},
  };
  for (const auto& [parts, expected] : cases) EXPECT_EQ(joinPath(parts), expected);
}

TEST(EntryNames, SiblingsThatSanitiseAlikeGetDistinctStableNames) {
  std::vector<model::TreeItem> items;
  items.emplace_back(testing::simpleRequest("a1b2c3d4-0000-4000-8000-000000000001", "Login", ""));
  items.emplace_back(testing::simpleRequest("e5f6a7b8-0000-4000-8000-000000000002", "login!", ""));
  items.emplace_back(testing::simpleRequest("99999999-0000-4000-8000-000000000003", "_folder", ""));
  model::Folder folder;
  folder.id = "f0000000-0000-4000-8000-000000000004";
  folder.name = "LOGIN";  // a directory: "login" is not taken by the file "login.json"
  items.emplace_back(folder);

  const auto names = itemEntryNames(items);
  // A request file may not begin with "_": readers take such files for metadata.
  EXPECT_EQ(names, (std::vector<std::string>{"login.json", "login-e5f6a7b8.json", "folder.json",
                                             "login"}));
  // The same input names the same entries every time.
  EXPECT_EQ(itemEntryNames(items), names);
}

TEST(EnvironmentFile, QuotesAndEscapesValuesThatNeedIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "v=plain"},
      {"", "v="},
      {"a b", "v=\"a b\""},
      {"back\\n", "v=\"back\\\\n\""},
      {"line\nbreak", "v=\"line\\nbreak\""},
      {"say \"hi\"", "v=\"say \\\"hi\\\"\""},
      {"it's", "v=\"it's\""},
      {"#hash", "v=\"#hash\""},
      {"$HOME", "v=\"$HOME\""},
  };
  for (const auto& [value, line] : cases) {
    model::Environment environment;
    environment.name = "E";
    environment.variables.set("v", value);
    const std::string text = environmentFileText(environment, "T", WriteKind::Full);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), line) << value;
    // Every value reads back as it was.
    const auto read = parseEnvironmentFile(text);
    ASSERT_EQ(read.size(), 1U) << value;
    EXPECT_EQ(read[0].second, value) << line;
  }
}

TEST(EnvironmentFile, ParsingSkipsCommentsAndBlanksAndALaterLineWins) {
  const auto read = parseEnvironmentFile(
      "# c\n\n  a = 1 \nnoequals\n=novalue\nb='x y'\na=2\nc=\"unterminated\nd=\"\\q\"");
  EXPECT_EQ(read,
            (model::TextMap{{"a", "2"}, {"b", "x y"}, {"c", "\"unterminated"}, {"d", "\\q"}}));
}

TEST(EnvironmentFile, NewProjectHeaderSaysCreated) {
  model::Environment environment;
  environment.name = "E";
  EXPECT_EQ(environmentFileText(environment, "T", WriteKind::NewProject),
            "# Vorlent Environment: E\n# Created: T\n"
            "# NOTE: Secret values are not exported. Fill them in manually.\n");
}

TEST(SameApartFromStamps, IgnoresOnlyTimeStamps) {
  const std::string json = "{\n  \"id\": \"x\",\n  \"created\": \"A\",\n  \"modified\": \"A\"\n}";
  const std::string later = "{\n  \"id\": \"x\",\n  \"created\": \"B\",\n  \"modified\": \"B\"\n}";
  const std::string changed =
      "{\n  \"id\": \"y\",\n  \"created\": \"B\",\n  \"modified\": \"B\"\n}";
  const std::string reformatted = "{\"id\": \"x\", \"created\": \"A\", \"modified\": \"A\"}";
  EXPECT_TRUE(sameApartFromStamps(json, later));
  EXPECT_FALSE(sameApartFromStamps(json, changed));
  EXPECT_FALSE(sameApartFromStamps(reformatted, later));
  EXPECT_TRUE(
      sameApartFromStamps("# E\n# Generated: A\n# N\n\nv=1", "# E\n# Generated: B\n# N\n\nv=1"));
  EXPECT_FALSE(
      sameApartFromStamps("# E\n# Generated: A\n# N\n\nv=1", "# E\n# Generated: B\n# N\n\nv=2"));
  EXPECT_FALSE(
      sameApartFromStamps("# E\n# Generated: A\n# N\n\nv=1", "# E\n# Created: A\n# N\n\nv=1"));
}

}  // namespace
}  // namespace vorlent::workspace

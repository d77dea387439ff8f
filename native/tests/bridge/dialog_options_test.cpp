/*
 * Checks the parsing of the options a page passes for open and save dialogs, the file patterns
 * made from their filters, and which links may be opened outside the application. Options come in
 * as JSON and come out as a struct or an error message; filterPatterns then turns one filter into
 * patterns such as "*.json". Links go through a separate check that answers only yes or no here.
 */
#include "dialogs/dialog_options.h"

#include <gtest/gtest.h>

namespace vorlent::dialogs {
namespace {

using Json = nlohmann::ordered_json;

TEST(DialogOptions, ReadsWhatTheCallersPass) {
  auto open = parseOpenDialogOptions(Json::parse(
      R"({"directory":false,"multiple":false,"title":"Select File",
          "filters":[{"name":"OpenAPI Spec","extensions":["json",".yaml","yml",""]}]})"));
  ASSERT_TRUE(open.ok()) << open.message();
  EXPECT_FALSE(open->directory);
  EXPECT_EQ(open->title, "Select File");
  ASSERT_EQ(open->filters.size(), 1U);
  // Four extensions give three patterns: a leading dot is not doubled, so ".yaml" becomes
  // "*.yaml", and the empty one is dropped, as it would have given a bare "*.".
  EXPECT_EQ(filterPatterns(open->filters[0]),
            (std::vector<std::string>{"*.json", "*.yaml", "*.yml"}));

  auto folder = parseOpenDialogOptions(Json::parse(R"({"directory":true})"));
  // Options left out are fine; only those of the wrong kind are refused.
  ASSERT_TRUE(folder.ok());
  EXPECT_TRUE(folder->directory);

  auto save = parseSaveDialogOptions(Json::parse(
      R"({"defaultPath":"response.json","filters":[{"name":"JSON","extensions":["json"]}]})"));
  ASSERT_TRUE(save.ok()) << save.message();
  EXPECT_EQ(save->defaultPath, "response.json");
}

TEST(DialogOptions, RefusesMalformedOptions) {
  // `multiple` is well formed here and still refused, so the caller learns that it would get one
  // file at most.
  const std::vector<std::pair<const char*, const char*>> cases{
      {R"([])", "options must be an object"},
      {R"({"directory":"yes"})", "directory must be true or false"},
      {R"({"multiple":true})", "picking several files at once is not supported"},
      {R"({"title":3})", "title must be a text"},
      {R"({"filters":{}})", "filters must be a list"},
      {R"({"filters":[{"name":"x"}]})", "each filter needs a name and a list of extensions"},
      {R"({"filters":[{"name":"x","extensions":[1]}]})", "filter extensions must be texts"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parseOpenDialogOptions(Json::parse(text));
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.message(), message) << text;
  }
  // A filter cannot smuggle a path into the pattern.
  auto sneaky = parseSaveDialogOptions(
      Json::parse(R"({"filters":[{"name":"x","extensions":["../../etc/passwd","txt"]}]})"));
  // The options as a whole are accepted; only the extension holding a path is left out, and its
  // neighbour "txt" still works.
  ASSERT_TRUE(sneaky.ok());
  EXPECT_EQ(filterPatterns(sneaky->filters[0]), (std::vector<std::string>{"*.txt"}));
}

TEST(DialogOptions, OpensOnlyWebAndMailLinks) {
  const std::vector<std::pair<const char*, bool>> cases{
      {"https://vorlent.test/docs", true},
      {"HTTP://example.test", true},
      {"mailto:support@vorlent.test", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"vorlent://app/", false},
      {"/usr/bin/xterm", false},
      {"https://", false},
      {"https://example.test/\nrm", false},
      {"smb://host/share", false},
  };
  for (const auto& [link, allowed] : cases) {
    EXPECT_EQ(checkOpenableLink(link).ok(), allowed) << link;
  }
}

}  // namespace
}  // namespace vorlent::dialogs

/*
 * Feeds JSON and YAML texts to parseSpecText and parseJsonOrYaml and checks the value tree or the
 * issue that comes back. Both syntaxes go through one entry point, so expected values are written
 * once as Json whatever the input's syntax. In parseSpecText a failure is data: valid is false and
 * an issue carries the code, message and position. Inputs range from ordinary documents to empty,
 * malformed, very deep, self-referring and badly encoded ones.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "specs/spec_parse.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

using testing::issueKeys;

TEST(ParseSpecText, ReadsJsonAndYamlIntoTheSameValues) {
  struct Case {
    const char* name;
    std::string text;
    Json expected;
  };
  const Case cases[] = {
      {"json object", R"({"openapi":"3.1.0","n":1})", Json{{"openapi", "3.1.0"}, {"n", 1}}},
      {"json after blanks and BOM", "\xEF\xBB\xBF \n {\"a\":true}", Json{{"a", true}}},
      // Pasted text trims as the page trims it: no-break and ideographic spaces, and a
      // byte-order mark at either end, are not part of the document.
      {"json between Unicode spaces", "\xC2\xA0{\"a\":1}\xE3\x80\x80\xEF\xBB\xBF", Json{{"a", 1}}},
      {"yaml after a no-break space line", "\xC2\xA0\nopenapi: 3.1.0\n",
       Json{{"openapi", "3.1.0"}}},
      {"yaml plain scalars",
       "openapi: 3.0.1\nint: 42\nneg: -7\nhex: 0x1F\nfloat: 1.5\nyes: true\nnone: ~\nempty:\n",
       Json{{"openapi", "3.0.1"},
            {"int", 42},
            {"neg", -7},
            {"hex", 31},
            {"float", 1.5},
            {"yes", true},
            {"none", nullptr},
            {"empty", nullptr}}},
      {"quoted scalars stay text", "a: \"42\"\nb: 'true'\nc: !!str 7\n",
       Json{{"a", "42"}, {"b", "true"}, {"c", "7"}}},
      // Lenient YAML: a repeated key does not fail; the later value wins.
      {"duplicate keys", "a: 1\nb: 2\na: 3\n", Json{{"a", 3}, {"b", 2}}},
      {"aliases copy the anchored node", "base: &b {x: 1}\nother: *b\n",
       Json{{"base", {{"x", 1}}}, {"other", {{"x", 1}}}}},
      {"sequence", "- a\n- 2\n", Json::array({"a", 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parseSpecText(c.text);
    // A failed ASSERT leaves the whole test, so later cases in the table do not run. The message
    // checks for an empty issue list first, because indexing one would be undefined.
    ASSERT_TRUE(parsed.valid) << (parsed.issues.empty() ? "" : parsed.issues[0].message);
    // Json equality compares numbers by value across signed and unsigned kinds, so 42 matches
    // whichever integer kind the reader picked.
    EXPECT_EQ(parsed.data, c.expected);
    EXPECT_TRUE(parsed.issues.empty());
  }
}

TEST(ParseSpecText, EmptyContentIsItsOwnError) {
  // Blanks, a lone byte-order mark and no-break or ideographic spaces trim to nothing, so they
  // must give the same error as zero bytes rather than a null document.
  for (const char* text : {"", "   \n\t  ", "\xEF\xBB\xBF", "\xC2\xA0\xE3\x80\x80\n"}) {
    auto parsed = parseSpecText(text);
    EXPECT_FALSE(parsed.valid);
    ASSERT_EQ(parsed.issues.size(), 1u);
    EXPECT_EQ(parsed.issues[0].code, "EMPTY_CONTENT");
    EXPECT_EQ(parsed.issues[0].message, "Content is empty");
  }
}

TEST(ParseSpecText, SyntaxErrorsCarryLineAndColumn) {
  struct Case {
    const char* name;
    const char* text;
    std::int64_t line;
  };
  const Case cases[] = {
      {"json missing value", "{\n  \"a\": 1,\n  \"b\": \n}", 4},
      {"json trailing garbage", "{\"a\": 1} x", 1},
      {"yaml bad indentation", "a:\n  b: 1\n c: 2\n", 3},
      {"yaml unclosed flow", "a: [1, 2\nb: 3\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parseSpecText(c.text);
    EXPECT_FALSE(parsed.valid);
    ASSERT_EQ(parsed.issues.size(), 1u);
    const auto& issue = parsed.issues[0];
    EXPECT_EQ(issue.code, "INVALID_YAML");
    EXPECT_TRUE(issue.message.starts_with("Syntax error: ")) << issue.message;
    EXPECT_EQ(issue.suggestion,
              "Check for missing colons, incorrect indentation, or unquoted special characters");
    ASSERT_TRUE(issue.location.has_value());
    EXPECT_EQ(issue.location->line, c.line);
    EXPECT_GE(issue.location->column, 1);
  }
}

TEST(ParseSpecText, JsonErrorsAreWordedWithoutTheLibrarysInternals) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
    std::int64_t column;
  };
  // Columns count from 1. The first text has five characters, so its end of input is column 6; in
  // the third, 1e400 starts at column 7 and the misplaced brace is at 14.
  const Case cases[] = {
      {"cut short", "[1, 2", "Syntax error: Unexpected end of JSON input", 6},
      {"trailing garbage", R"({"a": 1} x)", "Syntax error: Unexpected character 'x'", 10},
      // The library stops at the number it cannot hold, before the real fault.
      {"huge number before the fault", R"({"a": 1e400, })",
       "Syntax error: Unexpected character '}'", 14},
      {"broken byte", "[\"a\xFF\"]", "Syntax error: Unexpected character", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parseSpecText(c.text);
    EXPECT_FALSE(parsed.valid);
    ASSERT_EQ(parsed.issues.size(), 1u);
    EXPECT_EQ(parsed.issues[0].message, c.message);
    ASSERT_TRUE(parsed.issues[0].location.has_value());
    EXPECT_EQ(parsed.issues[0].location->column, c.column);
  }
}

TEST(ParseSpecText, JsonAndYamlReadHugeNumbersAlike) {
  const double infinity = std::numeric_limits<double>::infinity();
  for (const char* text :
       {R"({"maximum": 1e400, "minimum": -1e400})", "maximum: 1e400\nminimum: -1e400\n",
        "{\"maximum\": 1e400,\n\"minimum\": -1e400}"}) {
    SCOPED_TRACE(text);
    auto parsed = parseSpecText(text);
    ASSERT_TRUE(parsed.valid) << (parsed.issues.empty() ? "" : parsed.issues[0].message);
    EXPECT_EQ(parsed.data["maximum"].get<double>(), infinity);
    EXPECT_EQ(parsed.data["minimum"].get<double>(), -infinity);
  }
}

TEST(ParseSpecText, HostileNestingAndAliasBombsFailInsteadOfExhaustingMemory) {
  std::string deepJson(100000, '[');
  std::string deepYaml;
  for (int i = 0; i < 300; ++i) deepYaml += std::string(static_cast<std::size_t>(i), ' ') + "a:\n";
  // Nine levels of nine aliases each: 387 million nodes once expanded.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  // Each anchor lists the previous one nine times, so leaves multiply by nine per level: 9 in a,
  // 81 in b, 729 in c, and 531,441 in f, already past the bound of 100,000 set below.
  for (char level = 'b'; level <= 'j'; ++level) {
    char prev = static_cast<char>(level - 1);
    bomb += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 9; ++i) bomb += std::string(i ? ", " : "") + "*" + prev;
    bomb += "]\n";
  }
  // The alias sits inside the node that its own anchor names, so copying it out would never end.
  std::string selfAlias = "a: &x [1, *x]\n";
  // A smaller node bound than the default keeps the test quick; the check is the same.
  ParseLimits limits;
  limits.maxNodes = 100'000;
  for (const std::string* text : {&deepJson, &deepYaml, &bomb, &selfAlias}) {
    auto parsed = parseSpecText(*text, limits);
    EXPECT_FALSE(parsed.valid);
    EXPECT_EQ(issueKeys(parsed.issues), std::vector<std::string>{"error:INVALID_YAML"});
  }
}

TEST(ParseSpecText, TextThatIsNotUtf8StillGivesWritableResults) {
  // A JSON error message quotes the broken bytes; YAML lets them through into values and keys.
  for (const char* text : {"{\"ge\x8C\xDD\": 1}", "k\xFF: v\xC3\n"}) {
    auto parsed = parseSpecText(text);
    Json issues = parsed.issues;
    // The library's default dump throws on a string that is not UTF-8, so not throwing shows that
    // the message, keys and values are all valid text.
    EXPECT_NO_THROW((void)issues.dump());
    EXPECT_NO_THROW((void)parsed.data.dump());
  }
  // The lone lead byte C3 becomes U+FFFD, whose UTF-8 bytes are EF BF BD. The outer parentheses
  // keep the macro from splitting the braces at the comma.
  EXPECT_EQ(parseSpecText("k: v\xC3\n").data, (Json{{"k", "v\xEF\xBF\xBD"}}));
}

TEST(ParseJsonOrYaml, StrictModeRefusesDuplicateKeys) {
  // The flag decides this for YAML; the JSON reading tests also pass true and still accept a
  // repeated key.
  EXPECT_TRUE(parseJsonOrYaml("a: 1\na: 2\n", false).ok);
  auto strict = parseJsonOrYaml("a: 1\na: 2\n", true);
  EXPECT_FALSE(strict.ok);
  EXPECT_NE(strict.error.find("duplicated"), std::string::npos);
}

}  // namespace
}  // namespace vorlent::specs

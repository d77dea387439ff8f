/*
 * Pins down the .env text format from reading through to merging and export. Literal inputs go
 * through the parser, the validity check, the writer and the merge functions, and results are
 * compared with exact values. Because TextMap is compared as an ordered sequence of pairs, the
 * position of an entry matters as much as its value. The writer is also checked by parsing its
 * output back, and two tests use large inputs where repeated scanning would show up as a very slow
 * run.
 */
#include "io/dotenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::io {
namespace {

using model::TextMap;

// Each case is one rule of the dialect. A value that starts with a quote but whose line does not
// end in one continues over later lines until a line closes it; such a value is kept raw, while a
// single-line value has its escapes decoded.
TEST(DotenvReader, ReadsTheDialect) {
  struct Case {
    const char* label;
    std::string text;
    TextMap expected;
  };
  const std::vector<Case> cases = {
      {"plain, trimmed, comment, quoted",
       "A=1\nB = two words \n# c\nC=\"x y\"\n",
       {{"A", "1"}, {"B", "two words"}, {"C", "x y"}}},
      {"no quote doubling; escaped quote",
       "D='it''s'\nE=\"a\\\"b\"",
       {{"D", "it''s"}, {"E", "a\"b"}}},
      {"no end-of-line comments", "G=1 # note", {{"G", "1 # note"}}},
      {"escapes in one pass", R"(P="C:\\new dir")", {{"P", "C:\\new dir"}}},
      {"escapes outside quotes", R"(Q=a\tb\\n\q)", {{"Q", "a\tb\\n\\q"}}},
      {"single quotes decode too", R"(S='a\nb')", {{"S", "a\nb"}}},
      {"multi-line value", "F=\"line1\nline2\"\nZ=1", {{"F", "line1\nline2"}, {"Z", "1"}}},
      {"closing line with trailing blanks", "F=\"line1\nline2\"   \n", {{"F", "line1\nline2"}}},
      {"multi-line keeps comment-looking and blank lines, no escapes",
       "K='a\\n\n# not a comment\n\nend'",
       {{"K", "a\\n\n# not a comment\n\nend"}}},
      {"a trailing note opens a multi-line value",
       "H=\"x\" # note\nI=2\"",
       {{"H", "x\" # note\nI=2"}}},
      {"unterminated value is dropped", "A=1\nU=\"never\nB=2", {{"A", "1"}}},
      {"later lines win, first position kept", "A=1\nB=2\nA=3", {{"A", "3"}, {"B", "2"}}},
      {"export prefix is part of the name", "export A=1", {{"export A", "1"}}},
      {"CRLF and lone CR", "A=1\r\nB=\"x\r\ny\"\rC=3", {{"A", "1"}, {"B", "x\ny"}, {"C", "3"}}},
      {"skipped lines", "noequals\n=value\n  = x\nX==y\nY=", {{"X", "=y"}, {"Y", ""}}},
      {"a lone quote opens a value", "A=\"\nB=1\"", {{"A", "\nB=1"}}},
  };
  // The label is printed on failure, since the inputs are hard to tell apart.
  for (const Case& c : cases) EXPECT_EQ(parseDotenv(c.text), c.expected) << c.label;
}

// One line with an acceptable name is enough, so bad-name=1 followed by OK=2 passes. The name rule
// is stricter than the parser's: "export A" is read as a name above but does not count here.
TEST(DotenvReader, ValidityTest) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"A=1", true},
      {"# only\n# comments\n", false},
      {"1X=3", false},
      {"=3\nno pair", false},
      {"  _ok_9 = v", true},
      {"export A=1", false},
      {"bad-name=1\nOK=2", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isDotenv(c.text), c.valid) << c.text;
}

TEST(DotenvWriter, QuotesWhatNeedsItAndReadsBack) {
  // A fixed time keeps the header reproducible; these seconds since the epoch are the UTC time in
  // the expected text.
  const auto generated = std::chrono::system_clock::time_point(std::chrono::seconds(1767323045));
  // The name made of a single space must not be written. MIX shows that tab, double quote and
  // carriage return are escaped inside quotes, while the single quote, # and $ stay as they are.
  const TextMap variables = {{"PLAIN", "plain"},  {"SPACED", "a b"},       {" ", "skipped"},
                             {"LINES", "l1\nl2"}, {"PATH", "C:\\new dir"}, {"MIX", "\t'\"#$\r"},
                             {"EMPTY", ""}};
  // The length of this header is reused below to cut the header off a second export, which works
  // because both use the same time.
  const std::string text = serializeDotenv(variables, generated);
  EXPECT_EQ(text,
            "# Environment variables exported from Vorlent\n"
            "# Generated: 2026-01-02T03:04:05.000Z\n"
            "\n"
            "PLAIN=plain\n"
            "SPACED=\"a b\"\n"
            "LINES=\"l1\\nl2\"\n"
            "PATH=\"C:\\\\new dir\"\n"
            "MIX=\"\\t'\\\"#$\\r\"\n"
            "EMPTY=");
  // A backslash or carriage return alone also needs quotes, else the value would not read back.
  EXPECT_EQ(
      serializeDotenv({{"P", "C:\\new"}, {"R", "a\rb"}}, generated).substr(text.find("\n\n") + 2),
      "P=\"C:\\\\new\"\nR=\"a\\rb\"");
  TextMap expected = variables;
  // Index 2 is the blank name that the writer left out; everything else must survive the round
  // trip in order.
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(parseDotenv(text), expected);
}

TEST(DotenvMerge, CountsAddedUpdatedAndSkipped) {
  const TextMap existing = {{"A", "old"}, {"B", "b"}};
  const TextMap imported = {{"A", "new"}, {"C", "c"}};
  // Without overwriting, A keeps its old value and counts as skipped, while C is appended.
  const DotenvMerge keep = mergeVariables(existing, imported, false);
  EXPECT_EQ(keep.merged, (TextMap{{"A", "old"}, {"B", "b"}, {"C", "c"}}));
  EXPECT_EQ(std::tie(keep.added, keep.updated, keep.skipped), std::make_tuple(1, 0, 1));
  const DotenvMerge overwrite = mergeVariables(existing, imported, true);
  EXPECT_EQ(overwrite.merged, (TextMap{{"A", "new"}, {"B", "b"}, {"C", "c"}}));
  EXPECT_EQ(std::tie(overwrite.added, overwrite.updated, overwrite.skipped),
            std::make_tuple(1, 1, 0));
  // Counts of zero are left out of the message.
  EXPECT_EQ(dotenvImportMessage(1, 0, 1), "Variables imported: 1 added, 1 skipped");
  EXPECT_EQ(dotenvImportMessage(0, 2, 0), "Variables imported: 2 updated");
}

TEST(DotenvMerge, SecretValuesNeverEnterTheRecord) {
  model::Variables typed;
  model::setTypedVariable(typed, "token", "", "secret", "user");
  model::setTypedVariable(typed, "base", "https://old.test", "config", "user");
  const TextMap imported = {{"token", "sk-new"}, {"base", "https://new.test"}, {"extra", "1"}};

  // The new token goes to secretValues and the record keeps an empty value, yet it still counts as
  // updated: token and base make two, extra is the one added.
  const EnvironmentMerge merged = mergeIntoEnvironment(typed, imported, true);
  EXPECT_EQ(merged.secretValues,
            (std::vector<std::pair<std::string, std::string>>{{"token", "sk-new"}}));
  const auto& token = std::get<model::TypedVariable>(*merged.variables.find("token"));
  EXPECT_TRUE(token.isSecret());
  EXPECT_EQ(token.value, "");
  EXPECT_EQ(model::getText(merged.variables, "base"), "https://new.test");
  EXPECT_TRUE(std::holds_alternative<model::TypedVariable>(*merged.variables.find("extra")));
  EXPECT_EQ(std::tie(merged.added, merged.updated, merged.skipped), std::make_tuple(1, 2, 0));

  // A skipped secret must not be handed back either, or a caller storing secretValues would
  // replace the value the user chose to keep.
  const EnvironmentMerge kept = mergeIntoEnvironment(typed, imported, false);
  EXPECT_TRUE(kept.secretValues.empty());
  EXPECT_EQ(kept.skipped, 2);

  // New entries follow the form of the environment: plain strings here, typed variables above.
  const model::Variables plain{{"a", std::string("1")}};
  const EnvironmentMerge plainMerge = mergeIntoEnvironment(plain, {{"b", "2"}}, false);
  EXPECT_EQ(plainMerge.variables,
            (model::Variables{{"a", std::string("1")}, {"b", std::string("2")}}));
}

// The name alone decides, whatever its case, and the input order is kept. In file names a run of
// whitespace becomes one underscore.
TEST(DotenvExport, SensitiveNamesAndFileName) {
  const TextMap variables = {{"API_KEY", ""},       {"host", ""},      {"MyToken", ""},
                             {"Authorization", ""}, {"PRIVATE_x", ""}, {"credentials", ""},
                             {"port", ""}};
  EXPECT_EQ(sensitiveDotenvNames(variables),
            (std::vector<std::string>{"API_KEY", "MyToken", "Authorization", "PRIVATE_x",
                                      "credentials"}));
  EXPECT_EQ(dotenvFileName("QA Server"), "qa_server.env");
  EXPECT_EQ(dotenvFileName("My  Dev\tEnv"), "my_dev_env.env");
}

TEST(DotenvReader, HostileInputStaysLinear) {
  std::string many;
  // Each of the 50000 names appears four times, so repeats must be found without scanning the
  // earlier entries.
  for (int i = 0; i < 200000; ++i) many += "K" + std::to_string(i % 50000) + "=v\n";
  EXPECT_EQ(parseDotenv(many).size(), 50000U);
  std::string unterminated = "A=\"";
  unterminated += std::string(1 << 20, 'x');
  EXPECT_TRUE(parseDotenv(unterminated).empty());
}

TEST(DotenvMerge, ManyVariablesMergeInOnePass) {
  // An import of hundreds of thousands of names into an environment just as big: a search of
  // the environment per imported name would take minutes.
  constexpr int count = 300'000;
  TextMap existing;
  TextMap imported;
  model::Variables typed;
  std::vector<model::Variables::Entry> entries;
  for (int i = 0; i < count; ++i) {
    existing.emplace_back("K" + std::to_string(i), "old");
    // Imported names start at K150000, so half of them overlap the existing ones and half are new.
    imported.emplace_back("K" + std::to_string(i + count / 2), "new");
    model::TypedVariable variable;
    variable.value = "old";
    entries.emplace_back("K" + std::to_string(i), std::move(variable));
  }
  typed = model::Variables(std::move(entries));

  const DotenvMerge merged = mergeVariables(existing, imported, true);
  EXPECT_EQ(std::tie(merged.added, merged.updated, merged.skipped),
            std::make_tuple(count / 2, count / 2, 0));
  ASSERT_EQ(merged.merged.size(), static_cast<std::size_t>(count + count / 2));
  // Index 299999 is the last existing entry, updated in place; the next index holds the first
  // appended one.
  EXPECT_EQ(merged.merged[count - 1], (std::pair<std::string, std::string>{"K299999", "new"}));
  EXPECT_EQ(merged.merged[count], (std::pair<std::string, std::string>{"K300000", "new"}));

  // With overwriting off, the 150000 shared names are skipped, so K299999 stays old while K449999,
  // the last import, is added.
  const EnvironmentMerge environment = mergeIntoEnvironment(typed, imported, false);
  EXPECT_EQ(std::tie(environment.added, environment.updated, environment.skipped),
            std::make_tuple(count / 2, 0, count / 2));
  ASSERT_EQ(environment.variables.size(), static_cast<std::size_t>(count + count / 2));
  EXPECT_EQ(model::getText(environment.variables, "K299999"), "old");
  EXPECT_EQ(model::getText(environment.variables, "K449999"), "new");
}

}  // namespace
}  // namespace vorlent::io

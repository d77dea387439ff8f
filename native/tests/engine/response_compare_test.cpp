/*
 * Compares two responses at two depths. compareResponses gives overall verdicts on status, headers
 * and body, while computeChangedPaths walks two JSON bodies and lists each difference with its
 * path, types and short value previews. That list is then turned into a JSON patch or a text
 * report. The remaining tests cover the normaliser that prepares a body for a text diff and the
 * bounded memory that keeps computed path lists by both bodies and the options.
 */
#include "engine/response_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::engine {
namespace {

model::ResponseRecord response(std::int64_t status, model::ResponseHeaders headers,
                               std::string body) {
  model::ResponseRecord r;
  r.metadata.status = status;
  r.metadata.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

// "kind path left→right [leftValue|rightValue]" per path, for compact expectations.
std::vector<std::string> describe(const ChangedPathsResult& result) {
  // Types are joined by ">" and an absent value prints as "-". A side where the path does not
  // exist has an empty type, so an added boolean reads ">boolean -|true". Arrays also print "-",
  // since they carry no preview.
  std::vector<std::string> out;
  for (const auto& p : result.paths) {
    out.push_back(std::string(changeKindName(p.kind)) + " " + p.path + " " + p.leftType + ">" +
                  p.rightType + " " + p.leftValue.value_or("-") + "|" + p.rightValue.value_or("-"));
  }
  return out;
}

TEST(CompareResponses, BodiesAgreeOnValueNotOnLayout) {
  struct Case {
    const char* baseline;
    const char* compareTo;
    bool differs;
  };
  // Objects and arrays are compared by parsed value, so spacing and 1.0 against 1 do not matter,
  // but member order does. Text that does not parse is compared as it stands: one extra space in a
  // broken object makes it differ.
  const Case cases[] = {
      {"", "", false},
      {"", "x", true},
      {R"({"a":1,"b":[1,2]})", "{\n  \"a\": 1,\n  \"b\": [1, 2]\n}", false},
      {R"({"a":1.0})", R"({"a":1})", false},
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},  // members reordered
      {"plain", "plain", false},
      {"plain", "other", true},
      {"1", "1.0", true},  // scalars are compared as text only
      {R"({"a":)", R"({"a":)", false},
      {R"({"a":)", R"({"a": )", true},
  };
  for (const auto& c : cases) {
    const auto result =
        compareResponses(response(200, {}, c.baseline), response(200, {}, c.compareTo));
    EXPECT_EQ(result.bodyDiffers, c.differs) << c.baseline << " / " << c.compareTo;
    // Status and headers are equal in each case, so the body alone decides identical.
    EXPECT_EQ(result.identical, !c.differs) << c.baseline << " / " << c.compareTo;
  }
}

TEST(CompareResponses, HeadersByNameWithListsComparedInOrder) {
  using List = std::vector<std::string>;
  const model::ResponseHeaders left = {{"content-type", "application/json"},
                                       {"set-cookie", List{"a=1", "b=2"}},
                                       {"x-old", "1"},
                                       {"etag", "\"v1\""}};
  const model::ResponseHeaders right = {{"Content-Type", "application/json"},
                                        {"set-cookie", List{"a=1", "b=2"}},
                                        {"etag", "\"v2\""},
                                        {"x-new", "2"}};
  const auto result = compareResponses(response(200, left, ""), response(201, right, ""));
  EXPECT_EQ(result.headers.added, std::vector<std::string>{"x-new"});
  EXPECT_EQ(result.headers.removed, std::vector<std::string>{"x-old"});
  EXPECT_EQ(result.headers.changed, std::vector<std::string>{"etag"});
  // "Content-Type" on the right matches "content-type" on the left, and the baseline's spelling is
  // the one reported.
  EXPECT_EQ(result.headers.unchanged, (std::vector<std::string>{"content-type", "set-cookie"}));
  EXPECT_TRUE(result.statusDiffers);
  EXPECT_FALSE(result.identical);

  // Rows follow the baseline's order, with headers found only on the other side after them: four
  // from the left, then x-new, makes five. A list value is joined with ", " for display.
  const auto rows = headerRows(left, right);
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[1].baseline, "a=1, b=2");
  EXPECT_EQ(rows[2].status, "removed");
  EXPECT_FALSE(rows[2].compareTo.has_value());
  EXPECT_EQ(rows[4].name, "x-new");
  EXPECT_FALSE(rows[4].baseline.has_value());

  const model::ResponseHeaders reordered = {{"set-cookie", List{"b=2", "a=1"}}};
  const model::ResponseHeaders original = {{"set-cookie", List{"a=1", "b=2"}}};
  EXPECT_EQ(
      compareResponses(response(200, original, ""), response(200, reordered, "")).headers.changed,
      std::vector<std::string>{"set-cookie"});
}

TEST(ChangedPaths, ReportsEachKindWithCountsAndPreviews) {
  const auto result =
      computeChangedPaths(R"({"a":1,"b":[1,2]})", R"({"a":"1","b":[1,2,3],"c":true})", {});
  // The added member comes first, ahead of changes to the baseline's own members. An array whose
  // length changed is reported once as a whole, with both lengths in the types, instead of by its
  // extra element.
  EXPECT_EQ(describe(result), (std::vector<std::string>{
                                  "added $.c >boolean -|true",
                                  "type_changed $.a number>string 1|\"1\"",
                                  "modified $.b array[2]>array[3] -|-",
                              }));
  EXPECT_EQ(result.structureChanges, 2);
  EXPECT_EQ(result.valueChanges, 1);
  EXPECT_FALSE(result.truncated);
  EXPECT_EQ(toJsonPatch(result),
            "[\n  {\n    \"op\": \"add\",\n    \"path\": \"/c\",\n    \"value\": true\n  },\n"
            "  {\n    \"op\": \"replace\",\n    \"path\": \"/a\",\n    \"value\": \"1\"\n  },\n"
            "  {\n    \"op\": \"replace\",\n    \"path\": \"/b\"\n  }\n]");
}

TEST(ChangedPaths, WalksNestedMembersAndElementsInBaselineOrder) {
  const auto result =
      computeChangedPaths(R"({"z":{"gone":[1],"v":1},"list":[{"n":1},{"n":2}]})",
                          R"({"z":{"v":2},"list":[{"n":1},{"n":3}],"new":null})", {});
  EXPECT_EQ(describe(result), (std::vector<std::string>{
                                  "added $.new >null -|null",
                                  "removed $.z.gone array> -|-",
                                  "modified $.z.v number>number 1|2",
                                  "modified $.list[1].n number>number 2|3",
                              }));
  // The path $.list[1].n turns into a JSON Pointer, with the index as a plain segment.
  EXPECT_EQ(toJsonPatch(result).find("\"path\": \"/list/1/n\"") != std::string::npos, true);
}

TEST(ChangedPaths, IgnoreRules) {
  struct Case {
    const char* name;
    CompareOptions options;
    const char* baseline;
    const char* compareTo;
    std::size_t paths;
  };
  // Each options object switches on a single rule, so a case's count shows the effect of that rule
  // alone.
  CompareOptions order;
  order.ignoreArrayOrder = true;
  CompareOptions ids;
  ids.ignoreIds = true;
  CompareOptions times;
  times.ignoreTimestamps = true;
  CompareOptions custom;
  custom.customIgnorePaths = {"$.meta"};
  // Without a shared identity, elements are paired by position: [{"id":1},{"x":2}] against
  // [{"x":2},{"id":1}] loses id and gains x at index 0, then the reverse at index 1, giving 4
  // paths. A custom path is a plain text prefix, so "$.meta" also hides "$.metadata". Zero paths
  // does not prove equality: a body that is not JSON gives none either.
  const Case cases[] = {
      {"reordered by id", order, R"([{"id":1},{"id":2}])", R"([{"id":2},{"id":1}])", 0},
      {"reordered scalars", order, R"([1,"a",null])", R"([null,1,"a"])", 0},
      {"set differs", order, R"([{"id":1},{"id":2}])", R"([{"id":1},{"id":3}])", 1},
      {"no identity falls back to order", order, R"([{"id":1},{"x":2}])", R"([{"x":2},{"id":1}])",
       4},
      {"order counts without the option",
       {},
       R"([{"id":1},{"id":2}])",
       R"([{"id":2},{"id":1}])",
       2},
      {"valid ends with id", ids, R"({"valid":true,"user_id":1,"uuidish":2})",
       R"({"valid":false,"user_id":2,"uuidish":3})", 0},
      {"ids off", {}, R"({"valid":true})", R"({"valid":false})", 1},
      {"small number is a timestamp", times, R"({"n":5})", R"({"n":6})", 0},
      {"date text", times, R"({"at":"2024-01-31"})", R"({"at":"2024-02-01T10:00:00Z"})", 0},
      {"10^12 is not a timestamp", times, R"({"n":1000000000000})", R"({"n":"x"})", 1},
      {"negative is not", times, R"({"n":-5})", R"({"n":-6})", 1},
      {"custom prefix", custom, R"({"meta":{"a":1},"metadata":1,"b":1})",
       R"({"meta":{"a":2},"metadata":2,"b":1})", 0},
      {"not JSON", {}, "nope", R"({"a":1})", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(computeChangedPaths(c.baseline, c.compareTo, c.options).paths.size(), c.paths)
        << c.name;
  }
}

TEST(ChangedPaths, StopsAtFiveHundredAndSaysSo) {
  std::string left = "{";
  std::string right = "{";
  // Each member k0 to k599 holds i on the left and i + 1 on the right, so there are 600 real
  // changes, more than the list may hold.
  for (int i = 0; i < 600; ++i) {
    left += (i > 0 ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
    right +=
        (i > 0 ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i + 1);
  }
  left += "}";
  right += "}";
  const auto result = computeChangedPaths(left, right, {});
  EXPECT_EQ(result.paths.size(), maxChangedPaths);
  EXPECT_TRUE(result.truncated);
  EXPECT_NE(formatChangedPathsText(result).find("(Results truncated - too many changes)"),
            std::string::npos);
}

TEST(ChangedPaths, LongTextsArePreviewedCutAtACharacter) {
  const std::string longText(99, 'a');
  const auto result = computeChangedPaths("[\"" + longText + "\u00e9\u00e9\"]", R"(["b"])", {});
  ASSERT_EQ(result.paths.size(), 1U);
  EXPECT_EQ(result.paths[0].leftValue, "\"" + longText + "\u00e9...\"");
}

TEST(ChangedPaths, TextReportGroupsInOrder) {
  const auto result = computeChangedPaths(R"({"a":1,"b":[1,2],"gone":"x","t":1})",
                                          R"({"a":"1","b":[1,2,3],"c":true,"t":2})", {});
  // An entry without previews, such as the array $.b, prints its path alone, while $.t has both
  // values and prints them with an arrow.
  EXPECT_EQ(formatChangedPathsText(result),
            "Changed Paths Summary\n"
            "=====================\n"
            "Structure changes: 3\n"
            "Value changes: 2\n"
            "\n"
            "Added (1):\n"
            "  + $.c = true\n"
            "\n"
            "Removed (1):\n"
            "  - $.gone (was \"x\")\n"
            "\n"
            "Type Changed (1):\n"
            "  ~ $.a: number \u2192 string\n"
            "\n"
            "Modified (2):\n"
            "  ~ $.b\n"
            "  ~ $.t: 1 \u2192 2");
}

TEST(NormalizeJsonForDiff, SortsMembersDropsIgnoredAndOrdersArrays) {
  CompareOptions options;
  options.ignoreIds = true;
  options.ignoreArrayOrder = true;
  // The ids are dropped from the output, which leaves two empty objects in "list". Members are
  // sorted by name at each level, and 1.0 is written as 1.
  EXPECT_EQ(normalizeJsonForDiff(
                R"({"b":1.0,"a":{"id":7,"z":[],"y":{}},"list":[{"id":"b"},{"id":"a"}]})", options),
            "{\n  \"a\": {\n    \"y\": {},\n    \"z\": []\n  },\n  \"b\": 1,\n"
            "  \"list\": [\n    {},\n    {}\n  ]\n}");
  // Strings come before numbers, and "a" before "B", although plain byte order would put the
  // capital first.
  EXPECT_EQ(normalizeJsonForDiff(R"([3,"B","a",1])", options),
            "[\n  \"a\",\n  \"B\",\n  1,\n  3\n]");
  // Bare scalars and broken JSON come back exactly as given: "  42  " keeps its spaces even though
  // it would parse.
  for (const char* unchanged : {"plain text", "  42  ", "{broken", "\"text\""}) {
    EXPECT_EQ(normalizeJsonForDiff(unchanged, options), unchanged);
  }
  // The two brackets take this valid empty array just over the length limit, so it is returned
  // untouched and not shortened to [].
  const std::string huge = "[" + std::string(maxComparedBodyLength, ' ') + "]";
  EXPECT_EQ(normalizeJsonForDiff(huge, {}), huge);
}

TEST(ChangedPathsMemory, KeepsTheTwentyMostRecentlyUsed) {
  ChangedPathsMemory memory;
  CompareOptions ids;
  ids.ignoreIds = true;
  // Fills the memory to its limit of 20, with b0 as the oldest entry.
  for (int i = 0; i < 20; ++i) memory.remember("b" + std::to_string(i), "c", {}, {});
  memory.remember("b0", "c", ids, {});  // other options: its own entry, pushes out b0 with none
  EXPECT_EQ(memory.find("b0", "c", {}), nullptr);
  // A successful find counts as a use. It moves b1 to the front, which leaves b2 as the oldest, so
  // b2 is what the next remember pushes out.
  ASSERT_NE(memory.find("b1", "c", {}), nullptr);  // now the most recent
  memory.remember("new", "c", {}, {});
  EXPECT_NE(memory.find("b1", "c", {}), nullptr);
  EXPECT_EQ(memory.find("b2", "c", {}), nullptr);
  EXPECT_NE(memory.find("b0", "c", ids), nullptr);
}

}  // namespace
}  // namespace vorlent::engine

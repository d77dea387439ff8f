/*
 * Checks how imported text is prepared and holds the fast JSON reader to the answers of the
 * general one. Text goes through cleanImportText first, and the string it returns is given to both
 * readers, whose results are compared as whole JSON and then node by node. A null document from
 * the fast reader means that it refused the text. The last test keeps several documents alive
 * together to show that their contents do not run into each other.
 */
#include "io/json_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/format_detection.h"

namespace vorlent::io {
namespace {

// Two rows show the order of work: the mark is looked for before controls are dropped, so a \x01
// ahead of it leaves the mark in the text, and trimming comes last, so spaces that stood behind a
// control at either end go too.
TEST(CleanImportText, DropsMarkAndControlsThenTrims) {
  const struct {
    const char* name;
    std::string text;
    std::string cleaned;
  } cases[] = {
      {"plain", "{}", "{}"},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", "{\"a\": 1}"},
      {"mark only at the very start", "\x01\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}"},
      {"controls inside go", "{\"a\x01\x1f\":\x0b\x0c 1}", "{\"a\": 1}"},
      {"tab, newline and return inside stay", "{\t\"a\":\r\n1}", "{\t\"a\":\r\n1}"},
      {"spaces and controls mixed at both ends", " \x02\n \x03{}\x04 \r\x05", "{}"},
      {"spaces between controls inside stay", "[1,\x01 \x02 2]", "[1,  2]"},
      {"nul bytes", std::string("\0{\0}\0", 5), "{}"},
      {"only controls and spaces", " \x01\t\x1f ", ""},
      {"delete and high bytes stay", "[\"\x7f\xc3\xa9\"]", "[\"\x7f\xc3\xa9\"]"},
  };
  for (const auto& c : cases) {
    const std::string cleaned = cleanImportText(c.text);
    EXPECT_EQ(cleaned, c.cleaned) << c.name;
    // simdjson needs padding after the text it reads, so the unused capacity must reach
    // cleanTextSpareCapacity for every row, even the one that comes out empty.
    EXPECT_GE(cleaned.capacity() - cleaned.size(), cleanTextSpareCapacity) << c.name;
  }
}

// Ties the depth of a text to maxImportDepth: nested(2, "[", "", "]") gives "[[]]", which is two
// levels.
std::string nested(int depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += open;
  out += inner;
  for (int i = 0; i < depth; ++i) out += close;
  return out;
}

// Every text the fast reader takes must be one the general reader takes, with the same values;
// what it refuses falls back to the general reader, so refusing is always safe.
TEST(FastJsonReader, TakesOnlyWhatTheGeneralReaderTakes) {
  const struct {
    const char* name;
    std::string text;
    bool fast;
  } cases[] = {
      {"object", R"({"a": [1, "x", null, true]})", true},
      {"lists nested to the limit", nested(maxImportDepth, "[", "", "]"), true},
      {"lists nested past the limit", nested(maxImportDepth + 1, "[", "", "]"), false},
      {"objects nested to the limit, filled", nested(maxImportDepth, R"({"a":)", "1", "}"), true},
      {"objects nested past the limit", nested(maxImportDepth + 1, R"({"a":)", "1", "}"), false},
      {"integer beyond 64 bits", "[123456789012345678901234567890]", false},
      {"largest unsigned integer", "[18446744073709551615]", true},
      {"negative beyond 64 bits", "[-9223372036854775809]", false},
      {"lone high surrogate", R"(["\ud800"])", false},
      {"lone low surrogate", R"(["\udc00"])", false},
      {"surrogate pair", R"(["\ud83d\ude00"])", true},
      // The general reader keeps a repeated key's first place with the last value.
      {"repeated key", R"({"k": 1, "k": 2})", false},
      {"repeated key deep down", R"([{"a": {"b": 1, "c": 2, "b": 3}}])", false},
      // "-0" is a signed whole number to the general reader, an unsigned one to simdjson.
      {"negative zero", "[1, -0]", false},
      {"negative zero with a fraction", "[-0.0]", true},
      {"raw tab in a string", "[\"a\tb\"]", false},
      {"invalid UTF-8", "[\"\xed\xa0\x80\"]", false},
      {"number overflow", "[1e400]", false},
      {"trailing comma", "[1,]", false},
      {"YAML", "a: 1", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    const std::string cleaned = cleanImportText(c.text);
    const auto fast = FastJsonDocument::parse(cleaned);
    EXPECT_EQ(fast != nullptr, c.fast) << c.name;
    // A refusal ends the row, because the general reader may still take the text, as it does with
    // a repeated key.
    if (!fast) continue;
    const auto general = parseJsonText(cleaned);
    ASSERT_TRUE(general.has_value()) << c.name;
    EXPECT_EQ(fast->root().toJson(), *general) << c.name;
  }
}

// The two views must answer alike, or an import would depend on which reader took the file.
TEST(FastJsonReader, NodesAnswerAsTheGeneralReadersDo) {
  const std::string text = cleanImportText(R"({
    "k": "last", "z": {"b": 2, "a": [3], "c": -4},
    "numbers": [0, 7, -7, 1.0, 1e2, 0.1, -0.0, 18446744073709551615, 1.5e300],
    "flags": [true, false, null], "text": "a\u0000b\u00e9"
  })");
  const auto fast = FastJsonDocument::parse(text);
  ASSERT_NE(fast, nullptr);
  const Json general = *parseJsonText(text);
  // Stricter than comparing values: nlohmann holds 1 and 1.0 equal but writes them differently, so
  // a number that changed its kind shows up only in the dumps.
  EXPECT_EQ(fast->root().toJson().dump(), general.dump());

  const FastNode fastRoot = fast->root();
  const JsonNode generalRoot(general);
  ASSERT_TRUE(fastRoot.member("k").has_value());
  EXPECT_EQ(fastRoot.member("k")->text(), "last");
  EXPECT_EQ(generalRoot.member("k")->text(), "last");
  EXPECT_FALSE(fastRoot.member("missing").has_value());
  EXPECT_FALSE(fastRoot.member("k")->member("k").has_value());  // text has no members

  for (const char* list : {"numbers", "flags"}) {
    // The optional keeps a missing text apart from an empty one, so the readers must agree on that
    // as well, for null too.
    std::vector<std::optional<std::string>> fastTexts;
    std::vector<std::optional<std::string>> generalTexts;
    std::vector<double> fastNumbers;
    std::vector<double> generalNumbers;
    fastRoot.member(list)->forEachElement([&](const FastNode& node) {
      fastTexts.push_back(node.scalarText());
      if (node.isNumber()) fastNumbers.push_back(node.numberValue());
    });
    generalRoot.member(list)->forEachElement([&](const JsonNode& node) {
      generalTexts.push_back(node.scalarText());
      if (node.isNumber()) generalNumbers.push_back(node.numberValue());
    });
    EXPECT_EQ(fastTexts, generalTexts) << list;
    EXPECT_EQ(fastNumbers, generalNumbers) << list;
  }
  EXPECT_EQ(fastRoot.member("text")->text(), std::string("a\0b\xc3\xa9", 5));
}

TEST(FastJsonReader, DocumentsAliveAtOnceStayIntact) {
  const std::string first = cleanImportText(R"({"name": "first"})");
  const std::string second = cleanImportText(R"({"name": "second", "more": [1, 2, 3]})");
  auto a = FastJsonDocument::parse(first);
  auto b = FastJsonDocument::parse(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->root().member("name")->text(), "first");
  EXPECT_EQ(b->root().member("name")->text(), "second");
  a.reset();
  auto c = FastJsonDocument::parse(first);  // reuses what the first one held
  ASSERT_NE(c, nullptr);
  // Asked again after the third parse: if c had been written over memory that b reads from, the
  // name would have changed.
  EXPECT_EQ(b->root().member("name")->text(), "second");
  EXPECT_EQ(c->root().member("name")->text(), "first");
}

}  // namespace
}  // namespace vorlent::io

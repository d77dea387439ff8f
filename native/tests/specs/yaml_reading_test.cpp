/*
 * Feeds the same YAML text to the collection import and to the specification import and holds both
 * to one set of expectations. Accepted texts are compared by value and by kind of number, through
 * a comparison that also copes with NaN. Further tests cover texts that both must refuse, and
 * repeated keys, the one point here where the two are meant to differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "io/format_detection.h"
#include "specs/spec_parse.h"

namespace vorlent::specs {
namespace {

// Like ==, with NaN equal to NaN and the kind of number checked too.
bool sameValue(const Json& a, const Json& b) {
  // NaN is unequal to itself, so == would fail here. If just `b` is NaN, the final == returns
  // false, as it should.
  if (a.is_number_float() && b.is_number_float() && std::isnan(a.get<double>())) {
    return std::isnan(b.get<double>());
  }
  // Json's == treats 1000 and 1000.0 as equal, so the types are compared first. Signed and
  // unsigned integers may still differ in type: the expected 15 is a signed literal, while a
  // reader may store it unsigned.
  if (a.type() != b.type() && !(a.is_number_integer() && b.is_number_integer())) return false;
  if (a.is_structured()) {
    if (a.size() != b.size()) return false;
    if (a.is_object()) {
      // Walks both objects in step, so their keys must also come in the same order. The size check
      // above keeps `y` from running past its end.
      for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x.key() != y.key() || !sameValue(x.value(), y.value())) return false;
      }
      return true;
    }
    // Recurses instead of using == on the whole array, so the rules for NaN and number types hold
    // at any depth.
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameValue(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

// A collection file and an API description are both YAML or JSON; the two imports must read
// the same YAML text into the same values.
TEST(YamlReading, CollectionAndSpecificationImportsReadYamlAlike) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::string yaml;
    Json expected;
  };
  // 0o17 is 1*8 + 7 = 15, while 0o18 stays text because 8 is no octal digit. 1e400 exceeds the
  // largest double, about 1.8e308, and becomes infinity. The smallest 64-bit integer is written as
  // a subtraction because 9223372036854775808 does not fit a long long. The key ~ turns into
  // "null", yet 1.0 and 0x1F keep their spelling as keys. A lone byte C3 begins a UTF-8 sequence
  // that never completes and is replaced by U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {"octal and hexadecimal", "o: 0o17\nx: 0x1F\nX: 0xff\nbadOctal: 0o18\n",
       Json{{"o", 15}, {"x", 31}, {"X", 255}, {"badOctal", "0o18"}}},
      {"infinities and not-a-number",
       "inf: .inf\nInf: .Inf\nneg: -.inf\nplus: +.INF\nnan: .nan\nNaN: .NaN\n",
       Json{{"inf", infinity},
            {"Inf", infinity},
            {"neg", -infinity},
            {"plus", infinity},
            {"nan", std::numeric_limits<double>::quiet_NaN()},
            {"NaN", std::numeric_limits<double>::quiet_NaN()}}},
      {"floats", "a: 1.5\nb: 1e3\nc: .5\nd: -2.\ne: 1e400\n",
       Json{{"a", 1.5}, {"b", 1000.0}, {"c", 0.5}, {"d", -2.0}, {"e", infinity}}},
      {"integers at the edges of 64 bits",
       "max: 9223372036854775807\nmin: -9223372036854775808\nunsigned: 18446744073709551615\n"
       "plus: +5\nzero: -0\n",
       Json{{"max", 9223372036854775807LL},
            {"min", -9223372036854775807LL - 1},
            {"unsigned", 18446744073709551615ULL},
            {"plus", 5},
            {"zero", 0}}},
      // Past 64 bits no double keeps every digit: the text as written does.
      {"integers past 64 bits keep their digits",
       "big: 18446744073709551616\nneg: -9223372036854775809\n"
       "huge: 123456789012345678901234567890\nhex: 0x1FFFFFFFFFFFFFFFFF\n",
       Json{{"big", "18446744073709551616"},
            {"neg", "-9223372036854775809"},
            {"huge", "123456789012345678901234567890"},
            {"hex", "0x1FFFFFFFFFFFFFFFFF"}}},
      {"booleans and nulls of the core schema",
       "a: true\nb: False\nc: TRUE\nd: ~\ne: null\nf: Null\ng:\nh: yes\ni: off\nj: tRue\n",
       Json{{"a", true},
            {"b", false},
            {"c", true},
            {"d", nullptr},
            {"e", nullptr},
            {"f", nullptr},
            {"g", nullptr},
            {"h", "yes"},
            {"i", "off"},
            {"j", "tRue"}}},
      {"quoted, block and tagged scalars stay text",
       "a: '0x1F'\nb: \".inf\"\nc: !!str 12\nd: |\n  7\ne: \"\"\n",
       Json{{"a", "0x1F"}, {"b", ".inf"}, {"c", "12"}, {"d", "7\n"}, {"e", ""}}},
      {"keys are the text as written", "1.0: a\n0x1F: b\n~: c\n'q': d\n",
       Json{{"1.0", "a"}, {"0x1F", "b"}, {"null", "c"}, {"q", "d"}}},
      {"anchors and aliases copy the node",
       "base: &b {x: 1, y: [2, 3]}\nuse: *b\nlist: [*b, &s seven, *s]\n",
       Json{{"base", {{"x", 1}, {"y", {2, 3}}}},
            {"use", {{"x", 1}, {"y", {2, 3}}}},
            {"list", Json::array({Json{{"x", 1}, {"y", {2, 3}}}, "seven", "seven"})}}},
      {"text that is not UTF-8", "k: v\xC3\n", Json{{"k", "v\xEF\xBF\xBD"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto collection = io::parseImportText(c.yaml);
    const auto specification = parseSpecText(c.yaml);
    // Both results must be present before they are read below. A failure here leaves the whole
    // test, so later cases do not run.
    ASSERT_TRUE(collection.has_value());
    ASSERT_TRUE(specification.valid)
        << (specification.issues.empty() ? "" : specification.issues[0].message);
    // In a failure message, dump() prints infinity and NaN as null.
    EXPECT_TRUE(sameValue(*collection, c.expected)) << collection->dump();
    EXPECT_TRUE(sameValue(specification.data, c.expected)) << specification.data.dump();
  }
}

TEST(YamlReading, BothImportsRefuseAliasBombsAndDeepNesting) {
  // Nine strings at level a, then nine aliases of the level before at each of b to j. The text
  // stays short, but j expands to 9^10 = 3486784401 strings.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char level = 'b'; level <= 'j'; ++level) {
    const char prev = static_cast<char>(level - 1);
    bomb += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 9; ++i) bomb += std::string(i ? ", " : "") + "*" + prev;
    bomb += "]\n";
  }
  // One nested sequence per bracket. A reader that recursed without a depth limit could exhaust
  // the stack before it reported anything.
  std::string deepFlow = "a: " + std::string(100000, '[');
  std::string deepBlock;
  // Line i is indented by i spaces, which makes 300 nested mappings. This is well-formed YAML with
  // few nodes, so its depth must be the reason for refusal.
  for (int i = 0; i < 300; ++i) deepBlock += std::string(static_cast<std::size_t>(i), ' ') + "a:\n";
  ParseLimits limits;
  // Applies to the specification import alone; the other call takes no limits. Level f of the
  // bomb, with 9^6 = 531441 strings once expanded, is already past it.
  limits.maxNodes = 100'000;
  for (const std::string* text : {&bomb, &deepFlow, &deepBlock}) {
    EXPECT_FALSE(io::parseImportText(*text).has_value());
    EXPECT_FALSE(parseSpecText(*text, limits).valid);
  }
}

// Only the collection import is strict about repeated keys; the later value wins otherwise.
TEST(YamlReading, RepeatedKeysRefuseOnlyTheStrictReading) {
  const std::string text = "a: 1\nb: 2\na: 3\n";
  EXPECT_FALSE(io::parseImportText(text).has_value());
  auto lenient = parseSpecText(text);
  ASSERT_TRUE(lenient.valid);
  // The value comes from the third line, while "a" is still written ahead of "b".
  EXPECT_EQ(lenient.data.dump(), R"({"a":3,"b":2})");
}

}  // namespace
}  // namespace vorlent::specs

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "io/json_view.h"
#include "specs/spec_parse.h"

namespace vorlent::specs {
namespace {

// Same value and, all the way down, the same kind of number: later stages tell unsigned,
// signed and floating point apart.
void expectSameTree(const Json& actual, const Json& expected, const std::string& where = "") {
  ASSERT_EQ(actual.type(), expected.type()) << "at '" << where << "'";
  if (actual.is_object()) {
    ASSERT_EQ(actual.size(), expected.size()) << "at '" << where << "'";
    auto e = expected.begin();
    for (auto a = actual.begin(); a != actual.end(); ++a, ++e) {
      ASSERT_EQ(a.key(), e.key()) << "at '" << where << "'";
      expectSameTree(a.value(), e.value(), where + "/" + a.key());
    }
  } else if (actual.is_array()) {
    ASSERT_EQ(actual.size(), expected.size()) << "at '" << where << "'";
    for (std::size_t i = 0; i < actual.size(); ++i) {
      expectSameTree(actual[i], expected[i], where + "/" + std::to_string(i));
    }
  } else {
    EXPECT_EQ(actual.dump(), expected.dump()) << "at '" << where << "'";
  }
}

// What the specification reader makes of a JSON text.
Json readJson(const std::string& text) {
  auto parsed = parseJsonOrYaml(text, true);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  return parsed.data;
}

TEST(SpecJsonReading, GivesWhatTheLibraryGives) {
  const char* texts[] = {
      R"({"openapi":"3.1.0","paths":{},"list":[],"nested":[[{}],[1,[2,[3]]]]})",
      " \t\r\n{ \"a\" : [ true , false , null ] } \n",
      // Numbers keep the library's kinds: unsigned, signed, floating point once out of range.
      "[0, -0, 7, -7, 1.0, -0.0, 1e3, 1E+3, 2.5e-3, 0.1, 123456789.123456789]",
      "[9223372036854775807, 9223372036854775808, 18446744073709551615, 18446744073709551616]",
      "[-9223372036854775808, -9223372036854775809, 1.7976931348623157e308, 5e-324]",
      // Escapes, surrogate pairs, raw multi-byte text and an escaped NUL.
      R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "\u0000x"])",
      "[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\x9F\xBF \xF4\x8F\xBF\xBF\"]",
      // A repeated key keeps its first place and takes the last value, in small and big objects.
      R"({"a":1,"b":2,"a":3})",
      R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,
          "k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":{"x":[1]},"k17":17})",
      R"("just text")",
      "42",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    expectSameTree(readJson(text), Json::parse(text));
    // The fast reader either reads the text alike or leaves it to the library.
    if (auto fast = io::FastJsonDocument::parse(text, 50, 0)) {
      expectSameTree(fast->root().toJson(), Json::parse(text));
    }
  }
}

TEST(FastJsonReader, LeavesWhatItDoesNotTakeToTheLibrary) {
  struct Case {
    const char* name;
    std::string text;
    bool libraryReadsIt;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"trailing comma", R"({"a":1,})", false},
      {"missing colon", R"({"a" 1})", false},
      {"unterminated array", "[1,2", false},
      {"unterminated string", "[\"abc", false},
      {"content after the value", "{} x", false},
      {"leading zero", "[01]", false},
      {"bare dot", "[1.]", false},
      {"bare exponent", "[1e]", false},
      {"plus sign", "[+1]", false},
      {"single quotes", "['a']", false},
      {"raw tab in text", "[\"a\tb\"]", false},
      {"bad escape", R"(["\x"])", false},
      {"short unicode escape", R"(["\u12"])", false},
      {"lone high surrogate", R"(["\ud800"])", false},
      {"lone low surrogate", R"(["\udc00"])", false},
      {"high surrogate then non-surrogate", R"(["\ud800\u0041"])", false},
      {"invalid UTF-8 byte", "[\"a\xFF\"]", false},
      {"overlong UTF-8", "[\"\xC0\xAF\"]", false},
      {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]", false},
      {"UTF-8 past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
      {"truncated UTF-8", "[\"\xE2\x82\"]", false},
      {"misspelt literal", "[tru]", false},
      {"comment", "[1 /* c */]", false},
      {"too deep", std::string(51, '[') + std::string(51, ']'), true},
      {"byte-order mark", "\xEF\xBB\xBF[]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(io::FastJsonDocument::parse(c.text, 50, 0), nullptr);
    EXPECT_EQ(Json::accept(c.text), c.libraryReadsIt);
  }
  // Nesting up to the limit is read.
  EXPECT_NE(io::FastJsonDocument::parse(std::string(50, '[') + std::string(50, ']'), 50, 0),
            nullptr);
}

TEST(SpecJsonReading, NumbersPastADoublesRangeReadAsInYaml) {
  // The library refuses `1e400` although the text is valid JSON; the YAML reader takes the
  // nearest double, and a document must not change its meaning with its syntax.
  for (const char* number : {"1e400", "-1e400", "1e-400", "-2.5E+999", "123456789e-999"}) {
    SCOPED_TRACE(number);
    auto fast = parseSpecText(std::string("[") + number + "]");
    ASSERT_TRUE(fast.valid);
    auto yaml = parseSpecText(std::string("- ") + number + "\n");
    ASSERT_TRUE(yaml.valid);
    ASSERT_TRUE(fast.data[0].is_number_float());
    ASSERT_TRUE(yaml.data[0].is_number_float());
    EXPECT_EQ(fast.data[0].get<double>(), yaml.data[0].get<double>());
  }
}

TEST(SpecJsonReading, EachHugeNumberBecomesItsInfinityAndNothingElseChanges) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::string text;
    Json expected;
  };
  const Case cases[] = {
      {"several, nested, with ordinary numbers between",
       R"({"a": [1e400, 2, -1e999, 3.5], "b": {"c": -7, "d": 1E+400}, "e": 0})",
       Json{{"a", Json::array({infinity, 2u, -infinity, 3.5})},
            {"b", Json{{"c", -7}, {"d", infinity}}},
            {"e", 0u}}},
      {"texts that look like one stay text", R"({"1e400": "1e400", "s": "x\"1e400", "n": 1e400})",
       Json{{"1e400", "1e400"}, {"s", "x\"1e400"}, {"n", infinity}}},
      {"a zero of the same length stays zero", R"([0.000, 1e400, 0.000])",
       Json::array({0.0, infinity, 0.0})},
      {"only digits, past a double's range", "[" + std::string(400, '9') + "]",
       Json::array({infinity})},
      {"a repeated key keeps the last value", R"({"a": 1e400, "a": 1})", Json{{"a", 1u}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parseSpecText(c.text);
    ASSERT_TRUE(parsed.valid) << (parsed.issues.empty() ? "" : parsed.issues[0].message);
    expectSameTree(parsed.data, c.expected);
  }
}

TEST(DumpJson, WritesWhatTheLibraryWrites) {
  Json nested = Json::parse(R"({"a":[1,-2,3.5,true,null,{},[]],"b":{"c":{"d":"e"}},"":""})");
  const Json values[] = {
      nested,
      Json::object(),
      Json::array(),
      Json::array({Json::object(), Json::array(), Json::array({Json::array()})}),
      // Numbers of every kind, including floating point the library formats itself.
      Json::array({0, -1, 18446744073709551615ULL, -9223372036854775807LL - 1, 0.1, -0.0, 1e300,
                   2.5e-8, 100.0}),
      // Escapes, control characters, DEL, multi-byte text and keys that need escaping.
      Json{{"q\"b\\s/", "\b\f\n\r\t\x01\x1f\x7f"},
           {"caf\xC3\xA9", "\xF0\x9F\x98\x80 \xE2\x82\xAC"}},
      // Text that is not UTF-8 is replaced the way the library replaces it.
      Json{{"bad\xFF", Json::array({"a\xC3", "\xED\xA0\x80x", "\xF4\x90\x80\x80", "ok"})}},
      "plain",
      42,
      nullptr,
  };
  for (const auto& value : values) {
    for (int indent : {-1, 0, 1, 2, 4}) {
      SCOPED_TRACE(std::to_string(indent) + " " +
                   value.dump(-1, ' ', true, Json::error_handler_t::replace));
      const std::string expected = value.dump(indent, ' ', false, Json::error_handler_t::replace);
      EXPECT_EQ(dumpJson(value, indent), expected);
    }
  }
}

}  // namespace
}  // namespace vorlent::specs

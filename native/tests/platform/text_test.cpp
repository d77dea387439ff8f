// Trimming and ASCII case: each trim variant removes exactly the space its format defines.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vorlent::platform {
namespace {

TEST(Trim, EachVariantRemovesItsOwnSpaceOnly) {
  const struct {
    const char* name;
    std::string text;
    std::string unicode;  // trim
    std::string ascii;    // trimAsciiSpace
    std::string json;     // trimJsonSpace
    std::string http;     // trimHttpSpace
  } cases[] = {
      {"nothing to trim", "a b", "a b", "a b", "a b", "a b"},
      {"only space", " \t ", "", "", "", ""},
      {"line ends", "\r\nv\n", "v", "v", "v", "\r\nv\n"},
      {"form feed and vertical tab", "\f\vv\v", "v", "v", "\f\vv\v", "\f\vv\v"},
      {"no-break space", "\xC2\xA0v\xC2\xA0", "v", "\xC2\xA0v\xC2\xA0", "\xC2\xA0v\xC2\xA0",
       "\xC2\xA0v\xC2\xA0"},
      {"ideographic space and byte-order mark", "\xEF\xBB\xBF\xE3\x80\x80v\xEF\xBB\xBF", "v",
       "\xEF\xBB\xBF\xE3\x80\x80v\xEF\xBB\xBF", "\xEF\xBB\xBF\xE3\x80\x80v\xEF\xBB\xBF",
       "\xEF\xBB\xBF\xE3\x80\x80v\xEF\xBB\xBF"},
      {"a broken sequence stops the trim", " \xFF \xC2\xA0", "\xFF", "\xFF \xC2\xA0",
       "\xFF \xC2\xA0", "\xFF \xC2\xA0"},
      {"a truncated sequence at the end is kept", "v \xE2\x80", "v \xE2\x80", "v \xE2\x80",
       "v \xE2\x80", "v \xE2\x80"},
      {"stray continuation bytes at the end are kept", "v \x80", "v \x80", "v \x80",
       "v \x80", "v \x80"},
      {"a space after a broken sequence goes", "v\xE3\x80\xE3\x80\x80", "v\xE3\x80",
       "v\xE3\x80\xE3\x80\x80", "v\xE3\x80\xE3\x80\x80", "v\xE3\x80\xE3\x80\x80"},
      {"a space after a four-byte character goes", "\xF0\x9F\x98\x80\xE3\x80\x80 ",
       "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xE3\x80\x80", "\xF0\x9F\x98\x80\xE3\x80\x80",
       "\xF0\x9F\x98\x80\xE3\x80\x80"},
      {"a space's bytes with one too many continuations stay", "v\xE3\x80\x80\x80",
       "v\xE3\x80\x80\x80", "v\xE3\x80\x80\x80", "v\xE3\x80\x80\x80", "v\xE3\x80\x80\x80"},
      {"inner space stays", "  a \xC2\xA0 b  ", "a \xC2\xA0 b", "a \xC2\xA0 b", "a \xC2\xA0 b",
       "a \xC2\xA0 b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim(c.text), c.unicode);
    EXPECT_EQ(trimAsciiSpace(c.text), c.ascii);
    EXPECT_EQ(trimJsonSpace(c.text), c.json);
    EXPECT_EQ(trimHttpSpace(c.text), c.http);
  }
  EXPECT_EQ(trimAsciiSpaceEnd(" \tv \v\r\n"), " \tv");
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(toLowerAscii("Content-TYPE \xC3\x89"), "content-type \xC3\x89");
  EXPECT_EQ(toUpperAscii("get \xC3\xA9[]"), "GET \xC3\xA9[]");
  EXPECT_EQ(toLowerAscii('@'), '@');
  EXPECT_EQ(toUpperAscii('`'), '`');
}

TEST(AsciiCase, ComparisonsIgnoreCaseAndNothingElse) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
    bool startsWith;  // a starts with b
    bool contains;    // a contains b
  } cases[] = {
      {"Content-Type", "content-type", true, true, true},
      {"Content-Type", "CONTENT", false, true, true},
      {"attachment; x", "ATTACH", false, true, true},
      {"inline; ATTACHMENT", "attachment", false, false, true},
      {"abc", "abcd", false, false, false},
      {"\xC3\xA9", "\xC3\x89", false, false, false},  // é and É differ outside ASCII
      {"[", "{", false, false, false},                // 0x5B and 0x7B differ by the case bit only
      {"x", "", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal);
    EXPECT_EQ(startsWithIgnoreCase(c.a, c.b), c.startsWith);
    EXPECT_EQ(containsIgnoreCase(c.a, c.b), c.contains);
  }
}

}  // namespace
}  // namespace vorlent::platform

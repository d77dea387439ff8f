// The one UTF-8 decoder and what is built on it: validity, sizes as bodies are counted, and
// replacement of broken sequences.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_cases.h"

namespace vorlent::platform {
namespace {

TEST(Utf8, DecoderAndValidatorAgreeOnEveryEdgeSequence) {
  for (const auto& c : testing::utf8Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    bool allValid = true;
    std::string reencoded;
    for (std::size_t pos = 0; pos < c.bytes.size();) {
      const Utf8Step step = decodeUtf8(c.bytes, pos);
      ASSERT_GT(step.length, 0U);
      allValid = allValid && step.valid;
      if (step.valid) {
        EXPECT_TRUE(appendUtf8(reencoded, step.codePoint));
      }
      pos += step.length;
    }
    EXPECT_EQ(allValid, c.valid);
    // A valid text decodes to code points that encode back to the same bytes.
    if (c.valid) {
      EXPECT_EQ(reencoded, c.bytes);
    }
  }
}

TEST(Utf8, DecoderStepsOverTheMaximalIllFormedSubpart) {
  const struct {
    const char* name;
    std::string bytes;
    char32_t codePoint;
    std::size_t length;
    bool valid;
  } cases[] = {
      {"ascii", "A", U'A', 1, true},
      {"two-byte", "\xC3\xA9", U'\u00E9', 2, true},
      {"four-byte", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
      {"truncated three-byte keeps both bytes", "\xE2\x82z", 0xFFFD, 2, false},
      {"overlong lead is one byte", "\xC0\xAF", 0xFFFD, 1, false},
      {"surrogate stops at the lead", "\xED\xA0\x80", 0xFFFD, 1, false},
      {"four-byte cut after three", "\xF0\x9F\x98!", 0xFFFD, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Step step = decodeUtf8(c.bytes, 0);
    EXPECT_EQ(step.codePoint, c.codePoint);
    EXPECT_EQ(step.length, c.length);
    EXPECT_EQ(step.valid, c.valid);
  }
}

TEST(Utf8, EncoderRefusesWhatIsNoScalarValue) {
  for (const char32_t codePoint : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out = "x";
    EXPECT_FALSE(appendUtf8(out, codePoint));
    EXPECT_EQ(out, "x");
  }
}

TEST(Utf8, ByteLengthCountsAsTheEncodedText) {
  const struct {
    const char* name;
    std::string text;
    std::size_t bytes;
  } cases[] = {
      {"empty", "", 0},
      {"ascii", "hello", 5},
      {"two-byte", "caf\xc3\xa9", 5},
      {"three-byte", "\xe2\x82\xac", 3},
      {"emoji counts four", "\xf0\x9f\x9a\x80", 4},
      {"mixed", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 10},
      {"nul byte", std::string("a\0b", 3), 3},
      {"stray continuation byte", "\x80", 3},
      {"byte never in UTF-8", "a\xff", 4},
      {"truncated sequence at the end", "\xe2\x82", 3},
      {"truncated sequence then ascii", "\xe2\x82z", 4},
      {"overlong encoding is two replacements", "\xc0\xaf", 6},
      {"encoded surrogate is three replacements", "\xed\xa0\x80", 9},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8ByteLength(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace vorlent::platform

// Percent-encoding: the byte set of each place, and what a decoder does with broken escapes.
#include "platform/percent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorlent::platform {
namespace {

// The sets differ in a few bytes: FilePath alone keeps the slash, Form alone turns a space into a
// plus and escapes the tilde, and Component alone keeps the exclamation mark, quote and brackets.
// The star is escaped only in FilePath.
TEST(PercentEncode, EachSetKeepsItsOwnBytes) {
  const std::string text = "a Z9-_.!~*'()/+&=%\xC3\xA9";
  EXPECT_EQ(percentEncode(text, PercentSet::Component), "a%20Z9-_.!~*'()%2F%2B%26%3D%25%C3%A9");
  EXPECT_EQ(percentEncode(text, PercentSet::FilePath),
            "a%20Z9-_.%21~%2A%27%28%29/%2B%26%3D%25%C3%A9");
  EXPECT_EQ(percentEncode(text, PercentSet::Form), "a+Z9-_.%21%7E*%27%28%29%2F%2B%26%3D%25%C3%A9");
  EXPECT_EQ(percentEncode("", PercentSet::Form), "");
}

TEST(PercentDecode, StrictLooseAndKeepingDecoders) {
  const struct {
    const char* name;
    std::string text;
    PlusSign plus;
    // Nothing is returned if one escape is broken or the decoded bytes are not valid UTF-8.
    std::optional<std::string> strict;
    // Broken escapes stay as written while the rest is decoded, so "%4G%41" gives "%4GA".
    std::string loose;
  } cases[] = {
      {"plain", "abc", PlusSign::Literal, "abc", "abc"},
      {"escapes in either case", "%41%6a%2F", PlusSign::Literal, "Aj/", "Aj/"},
      {"plus kept in a component", "a+b%2B", PlusSign::Literal, "a+b+", "a+b+"},
      {"plus as space in a form", "a+b%2B", PlusSign::Space, "a b+", "a b+"},
      {"escapes spell UTF-8", "%C3%A9", PlusSign::Literal, "\xC3\xA9", "\xC3\xA9"},
      {"lone percent", "100%", PlusSign::Literal, std::nullopt, "100%"},
      {"percent before one digit", "%4", PlusSign::Literal, std::nullopt, "%4"},
      {"bad digit", "%4G%41", PlusSign::Literal, std::nullopt, "%4GA"},
      {"escape at the very end", "x%41", PlusSign::Literal, "xA", "xA"},
      {"escapes that are no UTF-8", "%C3", PlusSign::Literal, std::nullopt, "\xC3"},
      {"surrogate spelled in escapes", "%ED%A0%80", PlusSign::Space, std::nullopt, "\xED\xA0\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(percentDecode(c.text, c.plus), c.strict);
    EXPECT_EQ(percentDecodeLoose(c.text, c.plus), c.loose);
    // This variant is all or nothing: "%4G%41" comes back whole, with its valid second escape
    // undecoded.
    EXPECT_EQ(percentDecodeOrKeep(c.text, c.plus), c.strict.value_or(c.text));
  }
}

TEST(PercentDecode, UndoesEachEncoding) {
  const std::string text = "key=a b&c/é+~*'()%";
  EXPECT_EQ(percentDecode(percentEncode(text, PercentSet::Component)), text);
  EXPECT_EQ(percentDecode(percentEncode(text, PercentSet::FilePath)), text);
  // Form writes the space as a plus, so decoding must be told to turn it back. The text's own plus
  // was written as %2B and is not affected.
  EXPECT_EQ(percentDecode(percentEncode(text, PercentSet::Form), PlusSign::Space), text);
}

}  // namespace
}  // namespace vorlent::platform

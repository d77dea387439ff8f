/*
 * Checks the strict Base64 codec both ways: known vectors, every byte value, and texts the decoder
 * has to refuse. Decoding is expected to take just the form the encoder produces, with full
 * padding and no whitespace. The error texts and their offsets are pinned as well.
 */
#include "platform/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlent::platform {
namespace {

struct RoundTripCase {
  std::string bytes;
  std::string encoded;
};

TEST(Base64, EncodesAndDecodesKnownVectors) {
  // Lengths 1 to 6 go through each padding form twice. The last vector needs an explicit length
  // because of its zero byte, and its text contains both / and +.
  const RoundTripCase cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64Encode(c.bytes), c.encoded);
    const auto decoded = base64Decode(c.encoded);
    ASSERT_TRUE(decoded.ok()) << c.encoded << ": " << decoded.message();
    EXPECT_EQ(*decoded, c.bytes);
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // The lengths 253 to 256 leave 1, 2, 0 and 1 bytes after the last full group of three, so each
  // tail form comes up.
  for (std::size_t length = all.size() - 3; length <= all.size(); ++length) {
    const std::string bytes = all.substr(0, length);
    const auto decoded = base64Decode(base64Encode(bytes));
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(*decoded, bytes);
  }
}

struct RejectCase {
  std::string text;
  std::string error;
};

// Zh== would give the same f as Zg== if spare bits were ignored: h is 33 and g is 32, and only the
// top two of their six bits belong to the byte.
TEST(Base64, RejectsNonCanonicalText) {
  // Characters are judged before the length: the text ending in a newline has five characters, yet
  // the newline is reported and not the length.
  const RejectCase cases[] = {
      {"Zm9", "Invalid length"},
      {"Zm9vY", "Invalid length"},
      {"Zg=", "Invalid length"},
      {"Zm!v", "Invalid character '!' at offset 2"},
      {"Zm9v\n", "Invalid character byte 0x0A at offset 4"},
      {"Zm 9v", "Invalid character ' ' at offset 2"},
      {"Zm-_", "Invalid character '-' at offset 2"},
      {"\xC3\xA9Zm9v", "Invalid character byte 0xC3 at offset 0"},
      {"Zg==Zm9v", "Invalid character '=' at offset 2"},
      {"Z===", "Invalid padding"},
      {"====", "Invalid padding"},
      {"Zh==", "Invalid last character 'h' at offset 1"},
      {"Zm9=", "Invalid last character '9' at offset 2"},
  };
  for (const auto& c : cases) {
    const auto decoded = base64Decode(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.message(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace vorlent::platform

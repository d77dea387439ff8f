#pragma once

// Well-formed and ill-formed UTF-8 sequences at their edges: every validator and the decoder
// must agree on this table.
#include <string>
#include <vector>

namespace vorlent::platform::testing {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

inline const std::vector<Utf8Case>& utf8Cases() {
  static const std::vector<Utf8Case> cases = {
      {"empty", "", true},
      {"ascii", "plain text", true},
      {"nul byte", std::string("a\0b", 3), true},
      {"smallest two-byte", "\xC2\x80", true},
      {"largest two-byte", "\xDF\xBF", true},
      {"smallest three-byte", "\xE0\xA0\x80", true},
      {"last before surrogates", "\xED\x9F\xBF", true},
      {"first after surrogates", "\xEE\x80\x80", true},
      {"byte-order mark", "\xEF\xBB\xBF", true},
      {"smallest four-byte", "\xF0\x90\x80\x80", true},
      {"largest code point", "\xF4\x8F\xBF\xBF", true},
      {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"stray continuation byte", "\x80", false},
      {"overlong two-byte C0", "\xC0\xAF", false},
      {"overlong two-byte C1", "\xC1\xBF", false},
      {"overlong three-byte", "\xE0\x9F\xBF", false},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
      {"byte FF", "a\xFF", false},
      {"truncated at the end", "\xE2\x82", false},
      {"truncated before ascii", "\xE2\x82z", false},
      {"lead then lead", "\xC3\xC3\xA9", false},
      {"valid text then a broken sequence", "ok \xF0\x9F\x98", false},
  };
  return cases;
}

}  // namespace vorlent::platform::testing

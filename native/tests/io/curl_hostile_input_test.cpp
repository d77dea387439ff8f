#include <gtest/gtest.h>

#include <string>

#include "io/curl_export.h"
#include "io/curl_import.h"

namespace vorlent::io {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Outside text must cost time and memory in proportion to its size, whatever its shape.
TEST(CurlHostileInput, LargeAndDeepInputsEndWithoutHarm) {
  const std::string deep(200000, '[');
  const std::string cases[] = {
      "curl https://x.io -d '" + deep + "'",
      "curl https://x.io -d " + std::string(200000, '$') + "(",
      "curl https://x.io -H \"" + std::string(300000, 'a'),
      "curl '" + std::string(300000, '\\'),
      "curl " + std::string(100000, '`') + " x",
      std::string(100000, '\n') + "curl a.io " + std::string(100000, '^'),
      "curl https://x.io" + std::string(50000, '&') + "?" + std::string(50000, '%'),
      "curl https://x.io" + repeat(" -s", 30000) + repeat(" -F a=@f", 30000),
      "curl https://x.io" + repeat(" -H 'Authorization: Digest x'", 30000) +
          repeat(" -u a:b", 30000),
      "curl https://x.io -" + std::string(100000, 's') + " -" + std::string(100000, 'X'),
      "curl https://x.io" + repeat(" -b a=1", 30000) + repeat(" --json 1", 30000) +
          repeat(" --url-query q=1", 30000),
      "curl https://x.io -d $'" + repeat("\\u00e9\\x41\\101\\c", 30000) + "'",
  };
  // Quadratic work at these sizes would not end within the suite's time-out; how fast linear
  // work is belongs to the benchmarks, not to an assert on the clock.
  for (const std::string& text : cases) {
    for (const CurlShell shell : {CurlShell::Unix, CurlShell::PowerShell, CurlShell::Cmd}) {
      (void)parseCurlInput(text, {shell});
    }
    (void)compactJsonBody(text);
  }

  const CurlImportResult result = parseCurlInput(cases[0]);
  ASSERT_EQ(result.requests.size(), 1U);
  EXPECT_EQ(result.requests[0].bodyType, "raw");
}

}  // namespace
}  // namespace vorlent::io

// Importing a `.env` file of 10 MB (about 700,000 variables): the validity test, the reader and
// the merge into an empty environment, as `vorlent convert --from dotenv` runs them. Every step
// must stay linear in the size of the file.
#include <benchmark/benchmark.h>

#include <string>

#include "io/dotenv.h"

namespace {

// Plain, quoted, escaped and multi-line values with comments and blank lines between them,
// and some names repeated so that later lines replace earlier values.
std::string generatedDotenv(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    const std::string name = "VAR_" + std::to_string(i % 10 == 9 ? i / 2 : i);
    switch (i % 8) {
      case 0:
        text += "# section " + std::to_string(i) + "\n\n";
        [[fallthrough]];
      case 1:
      case 2:
        text += name + "=plain-" + std::to_string(i) + "\n";
        break;
      case 3:
        text += name + " = \"quoted value " + std::to_string(i) + "\"\n";
        break;
      case 4:
        text += name + "='single " + std::to_string(i) + "'\r\n";
        break;
      case 5:
        text += name + "=\"C:\\\\dir\\n\\t" + std::to_string(i) + "\"\n";
        break;
      case 6:
        text += name + "=\"first line\nsecond line " + std::to_string(i) + "\"\n";
        break;
      default:
        text += "export " + name + "=x\n";
    }
  }
  return text;
}

void importDotenv(benchmark::State& state) {
  const std::string text = generatedDotenv(10u << 20);
  std::size_t variables = 0;
  for (auto _ : state) {
    if (!vorlent::io::isDotenv(text)) state.SkipWithError("not a .env text");
    const auto parsed = vorlent::io::parseDotenv(text);
    const auto merged = vorlent::io::mergeIntoEnvironment({}, parsed, false);
    variables = merged.variables.size();
    benchmark::DoNotOptimize(merged);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["variables"] = static_cast<double>(variables);
}
BENCHMARK(importDotenv)->Name("DotenvImport10MB")->Unit(benchmark::kMillisecond);

}  // namespace

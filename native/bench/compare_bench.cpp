// Comparing two 5 MB JSON responses, as the Compare Responses dialog does when their bodies
// differ: the body check, the changed paths and both bodies normalised for the line diff.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/response_compare.h"

namespace {

// About 5 MB of rows as APIs send them, on one line; `shift` changes every 50th price.
std::string body(int shift) {
  std::string out = "{\"rows\":[";
  for (int i = 0; i < 50000; ++i) {
    if (i > 0) out += ',';
    const int price = i % 50 == 0 ? i + shift : i;
    out += "{\"id\":" + std::to_string(i) + ",\"name\":\"item-" + std::to_string(i) +
           "\",\"price\":" + std::to_string(price) + ".25,\"tags\":[\"alpha\",\"beta\"],\"ok\":" +
           (i % 2 == 0 ? "true" : "false") + ",\"note\":\"" + std::string(40, 'n') + "\"}";
  }
  out += "]}";
  return out;
}

void bmChangedPaths(benchmark::State& state) {
  const std::string left = body(0);
  const std::string right = body(1);
  for (auto _ : state) {
    auto result = vorlent::engine::computeChangedPaths(left, right, {});
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(left.size() + right.size()));
  state.counters["bodyBytes"] = static_cast<double>(left.size());
}
BENCHMARK(bmChangedPaths)->Unit(benchmark::kMillisecond);

void bmWholeComparison(benchmark::State& state) {
  vorlent::model::ResponseRecord left;
  vorlent::model::ResponseRecord right;
  left.body = body(0);
  right.body = body(1);
  vorlent::engine::CompareOptions options;
  options.ignoreArrayOrder = true;
  for (auto _ : state) {
    auto comparison = vorlent::engine::compareResponses(left, right);
    auto paths = vorlent::engine::computeChangedPaths(left.body, right.body, options);
    auto a = vorlent::engine::normalizeJsonForDiff(left.body, options);
    auto b = vorlent::engine::normalizeJsonForDiff(right.body, options);
    benchmark::DoNotOptimize(comparison);
    benchmark::DoNotOptimize(paths);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(bmWholeComparison)->Unit(benchmark::kMillisecond);

}  // namespace

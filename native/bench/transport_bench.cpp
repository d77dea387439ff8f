// The transport over loopback: many small sequential requests (connection reuse, per-send
// overhead) and one big JSON body (reading, decoding and handing over).
//
// VORLENT_BENCH_URL points the requests at a running server (bench/transport_vs_curl.sh does,
// to compare with the curl tool against the same server); VORLENT_BENCH_REQUESTS fixes how many
// sequential requests the small-request benchmark makes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "transport/transport.h"

namespace {

using vorlent::transport::SendRequestOptions;
using vorlent::transport::Transport;

std::string baseUrl() {
  if (const char* url = std::getenv("VORLENT_BENCH_URL"); url != nullptr && *url != '\0') {
    return url;
  }
  static const auto server = std::make_unique<vorlent::bench::LoopbackServer>();
  return "http://127.0.0.1:" + std::to_string(server->port());
}

SendRequestOptions get(const std::string& path) {
  SendRequestOptions options;
  options.url = baseUrl() + path;
  return options;
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void sequentialSmallGets(benchmark::State& state) {
  Transport transport;
  const SendRequestOptions options = get("/json1k");
  transport.sendBlocking(options);  // the connection is open before timing starts
  for (auto _ : state) {
    const auto reply = transport.sendBlocking(options);
    if (reply.metadata.status != 200) {
      state.SkipWithError(reply.body.c_str());
      break;
    }
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void bigJsonBody(benchmark::State& state) {
  Transport transport;
  const SendRequestOptions options = get("/json20m");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto reply = transport.sendBlocking(options);
    if (reply.metadata.status != 200 || reply.metadata.isTruncated) {
      state.SkipWithError("the 20 MB body did not arrive whole");
      break;
    }
    bytes += reply.body.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

const bool kRegistered = [] {
  auto* small = benchmark::RegisterBenchmark("Transport/SequentialGet1KB", sequentialSmallGets);
  small->Unit(benchmark::kMicrosecond)->UseRealTime();
  if (const char* count = std::getenv("VORLENT_BENCH_REQUESTS"); count != nullptr) {
    small->Iterations(std::strtoll(count, nullptr, 10));
  }
  benchmark::RegisterBenchmark("Transport/Json20MB", bigJsonBody)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace

// Imports one OpenAPI document the way the import command does — text to pipeline to a stored
// index file (previewSpec, then the index written) — and then turns every operation into a request.
// Prints one JSON line with the time of each stage and the peak resident memory.
// bench/openapi_vs_npm.sh runs it. With a third argument, `--check`, ids and the import time are
// fixed and the issues and the rendered requests are written beside the index as check.json, so
// that two builds' results can be compared byte for byte (`--check-full`: the same with
// large-spec mode held off). With `--floor-simdjson` or
// `--floor-nlohmann` instead, the file is only read and parsed by that library, in the same kind
// of process and thread: the floor under the import's time.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "io/json_view.h"
#include "specs/index_files.h"
#include "specs/operation_render.h"
#include "specs/spec_import.h"
#include "specs/spec_sources.h"

namespace {

// Reads the file as the import does and parses it with one library alone; prints the same line.
int floorRun(const char* path, std::string_view library) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto file = vorlent::specs::readSpecFile(path);
  if (!file) {
    std::fprintf(stderr, "%s\n", file.message().c_str());
    return 1;
  }
  const std::string_view text = file->text.view();
  bool parsed = false;
  if (library == "simdjson") {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool inPlace = file->text.readableAfter() >= simdjson::SIMDJSON_PADDING;
    parsed = parser.parse(text.data(), text.size(), !inPlace).get(root) == simdjson::SUCCESS;
  } else {
    const auto json = vorlent::specs::Json::parse(text, nullptr, false);
    parsed = !json.is_discarded();
  }
  if (!parsed) {
    std::fprintf(stderr, "not parsed\n");
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "{\"importMs\": %.1f, \"renderMs\": 0, \"totalMs\": %.1f, \"operations\": 0, "
      "\"requests\": 0, \"largeSpecMode\": false, \"issues\": 0, \"peakRssKb\": %ld}\n",
      ms, ms, usage.ru_maxrss);
  return 0;
}

int run(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  using namespace vorlent::specs;  // NOLINT(google-build-using-namespace)
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DOCUMENT DATA-DIR [--check]\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argc > 3 ? argv[3] : "";
  if (mode.starts_with("--floor-")) return floorRun(argv[1], mode.substr(8));
  // --check-full does the same with large-spec mode held off, so that the full reading (every
  // schema resolved, responses' content read) can be compared too.
  const bool full = mode == "--check-full";
  const bool check = mode == "--check" || full;
  auto ms = [](Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
  };
  auto start = Clock::now();
  auto file = readSpecFile(argv[1]);
  if (!file) {
    std::fprintf(stderr, "%s\n", file.message().c_str());
    return 1;
  }
  PreviewOptions options;
  if (check) {
    options.pipeline.newId = [next = 0]() mutable { return "op-" + std::to_string(++next); };
    options.importedAt = "2026-01-02T03:04:05.000Z";
  }
  if (full) {
    constexpr std::size_t never = std::numeric_limits<std::size_t>::max();
    options.pipeline.largeSpec.fileSizeBytes = never;
    options.pipeline.largeSpec.operationCount = never;
    options.pipeline.largeSpec.schemaCount = never;
    options.pipeline.largeSpec.refCount = never;
  }
  auto preview = previewSpec(*file, false, options);
  const auto& pipeline = preview.pipeline;
  if (!preview.index) {
    std::fprintf(stderr, "%s\n", preview.error.value_or("no index").c_str());
    return 1;
  }
  const auto& built = preview.index;
  if (auto written = writeIndexFile(argv[2], built->index); !written) {
    std::fprintf(stderr, "%s\n", written.message().c_str());
    return 1;
  }
  double importMs = ms(start);

  auto renderStart = Clock::now();
  std::vector<const Json*> operations;
  for (const auto& op : built->index["operations"]) operations.push_back(&op);
  auto rendered = renderOperations(operations, built->index);
  double renderMs = ms(renderStart);
  if (check) {
    Json out = Json::object();
    out["outcome"] = outcomeName(pipeline.outcome);
    out["issues"] = pipeline.issues;
    out["fingerprint"] = built->fingerprint;
    Json requests = Json::array();
    for (const auto& one : rendered.rendered) {
      requests.push_back(Json{{"name", one.name}, {"result", one.result}});
    }
    out["requests"] = std::move(requests);
    std::ofstream(std::filesystem::path(argv[2]) / "check.json") << out.dump(1) << '\n';
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "{\"importMs\": %.1f, \"renderMs\": %.1f, \"totalMs\": %.1f, \"operations\": %zu, "
      "\"requests\": %zu, \"largeSpecMode\": %s, \"issues\": %zu, \"peakRssKb\": %ld}\n",
      importMs, renderMs, ms(start), operations.size(), rendered.rendered.size(),
      pipeline.largeSpec.enabled ? "true" : "false", pipeline.issues.size(), usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The app imports on a thread of its own, whose allocations the allocator serves from another
  // arena than the main thread's; the benchmark runs the same way.
  int status = 1;
  std::thread worker([&] { status = run(argc, argv); });
  worker.join();
  return status;
}

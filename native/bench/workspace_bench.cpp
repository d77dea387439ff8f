// A workspace folder of 10,000 requests in 50 folders and 100 environments: the full write
// into an empty folder, the full write over an unchanged folder (every file compared, none
// written) and the full read. Each must stay well under a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "workspace/folder_reader.h"
#include "workspace/folder_writer.h"

namespace {

using vorlent::model::Collection;
using vorlent::model::Environment;
using vorlent::model::Folder;
using vorlent::model::SavedRequest;

struct Workspace {
  std::vector<Collection> collections;
  std::vector<Environment> environments;
};

// Five collections of ten folders of 200 requests each, and 100 environments of 20 variables.
const Workspace& generated() {
  // Built on the first call and shared by the three benchmarks. Each calls this before its timing
  // loop, so generating the data is not part of the measured time.
  static const Workspace workspace = [] {
    Workspace out;
    // Runs on across folders and collections, so ids and URLs stay unique while names repeat:
    // collection 1, folder 2, request 3 gets 2000 + 400 + 3 = 2403.
    int n = 0;
    for (int c = 0; c < 5; ++c) {
      Collection collection;
      collection.id = "collection-" + std::to_string(c);
      collection.name = "Service " + std::to_string(c);
      for (int f = 0; f < 10; ++f) {
        Folder folder;
        folder.id = collection.id + "-folder-" + std::to_string(f);
        folder.name = "Area " + std::to_string(f);
        for (int r = 0; r < 200; ++r, ++n) {
          SavedRequest request;
          request.id = "request-" + std::to_string(n);
          request.name = "Get item " + std::to_string(r);
          request.request.id = "spec-" + std::to_string(n);
          // Indexes 0, 3 and so on up to 198 give 67 POST requests with a JSON body in each folder
          // of 200; the other 133 are GET without one.
          request.request.method = r % 3 == 0 ? "POST" : "GET";
          request.request.url = "{{baseUrl}}/items/" + std::to_string(n) + "?page=2";
          request.request.headers.push_back({"Accept", "application/json", true, {}});
          if (r % 3 == 0) {
            request.request.bodyType = "json";
            request.request.body.json = R"({"name": "item", "count": )" + std::to_string(r) + "}";
          }
          folder.items.emplace_back(std::move(request));
        }
        collection.items.emplace_back(std::move(folder));
      }
      out.collections.push_back(std::move(collection));
    }
    for (int e = 0; e < 100; ++e) {
      Environment environment;
      environment.id = "environment-" + std::to_string(e);
      environment.name = "Stage " + std::to_string(e);
      for (int v = 0; v < 20; ++v) {
        environment.variables.set(
            "VAR_" + std::to_string(v),
            v == 0 ? std::string("https://stage.example.test") : "value " + std::to_string(v));
      }
      out.environments.push_back(std::move(environment));
    }
    return out;
  }();
  return workspace;
}

// The process id keeps two runs at the same time out of each other's folder, and the name
// separates the benchmarks within one run, as in vorlent-bench-read-4242. The folder is not
// created here.
std::string scratchDir(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("vorlent-bench-" + std::string(name) + "-" + std::to_string(::getpid())))
      .string();
}

void fullWriteIntoEmptyFolder(benchmark::State& state) {
  const Workspace& workspace = generated();
  const std::string dir = scratchDir("write");
  for (auto _ : state) {
    // Emptying the folder is kept out of the timing. It happens before every iteration, since a
    // second write would otherwise find the files of the first and measure the unchanged case.
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
    const auto result = vorlent::workspace::writeWorkspaceInto(
        workspace.collections, workspace.environments, dir, "Bench");
    if (!result.success) state.SkipWithError(result.error.c_str());
  }
  std::filesystem::remove_all(dir);
}
// Wall-clock time is what counts here, because a thread waiting for the disk uses no CPU time.
BENCHMARK(fullWriteIntoEmptyFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void fullWriteOverUnchangedFolder(benchmark::State& state) {
  const Workspace& workspace = generated();
  const std::string dir = scratchDir("rewrite");
  // Starts from nothing and fills the folder once, untimed, so that even the first iteration finds
  // its files in place.
  std::filesystem::remove_all(dir);
  (void)vorlent::workspace::writeWorkspaceInto(workspace.collections, workspace.environments, dir,
                                               "Bench");
  for (auto _ : state) {
    const auto result = vorlent::workspace::writeWorkspaceInto(
        workspace.collections, workspace.environments, dir, "Bench");
    // A single file written means the comparison found a difference, and the time would no longer
    // be that of comparing alone.
    if (!result.success || result.counts.filesWritten != 0) state.SkipWithError("files rewritten");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(fullWriteOverUnchangedFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void fullRead(benchmark::State& state) {
  const Workspace& workspace = generated();
  const std::string dir = scratchDir("read");
  std::filesystem::remove_all(dir);
  (void)vorlent::workspace::writeWorkspaceInto(workspace.collections, workspace.environments, dir,
                                               "Bench");
  for (auto _ : state) {
    const auto result = vorlent::workspace::readWorkspace(dir);
    // 5 collections of 10 folders of 200 requests make 10,000. The counts also catch an incomplete
    // write before the loop.
    if (result.counts.requests != 10'000 || result.counts.environments != 100) {
      state.SkipWithError("read back a different workspace");
    }
    benchmark::DoNotOptimize(result);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(fullRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

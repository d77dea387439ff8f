// Typing in the URL bar dispatches `request/setUrl` on every keystroke; with a big workspace in
// the store, each dispatch must stay far below a frame, persistence scheduling included, and
// must not serialise the untouched collections again.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "store/app_store.h"
#include "store/manual_executor.h"
#include "store/persistence.h"

namespace {

using vorlent::store::Action;
using vorlent::store::Json;

class NullTarget : public vorlent::store::PersistTarget {
 public:
  vorlent::Result<std::optional<std::string>> read() override { return std::optional<std::string>(); }
  vorlent::Status write(const std::string& value) override {
    bytes += value.size();
    return vorlent::okStatus();
  }
  vorlent::Result<std::string> keepAside(const std::string&) override { return std::string(); }
  std::size_t bytes = 0;
};

struct BigWorkspace {
  vorlent::store::AppStore app = vorlent::store::createAppStore();
  vorlent::store::ManualExecutor executor;
  std::shared_ptr<NullTarget> target = std::make_shared<NullTarget>();
  vorlent::store::Persistence persistence{*app.store, target, executor};

  BigWorkspace(int collections, int requestsPerCollection) {
    persistence.restore();
    persistence.markRestoreComplete();
    for (int c = 0; c < collections; ++c) {
      Json items = Json::array();
      for (int r = 0; r < requestsPerCollection; ++r) {
        items.push_back(Json{{"id", "c" + std::to_string(c) + "-r" + std::to_string(r)},
                             {"name", "Request " + std::to_string(r)},
                             {"request",
                              {{"id", "req-" + std::to_string(r)},
                               {"method", "GET"},
                               {"url", "https://api.example.com/items/" + std::to_string(r)},
                               {"headers", Json::array({Json{{"key", "Accept"}, {"value", "application/json"}, {"enabled", true}}})},
                               {"params", Json::array()}}}});
      }
      app.store->dispatch(Action("collection/importCollection",
                                 Json{{"id", "col-" + std::to_string(c)},
                                      {"name", "Collection " + std::to_string(c)},
                                      {"items", std::move(items)}}));
    }
    executor.runPending();
  }
};

void dispatchSetUrl(benchmark::State& state, bool persist) {
  BigWorkspace workspace(20, 500);
  const auto serialisedBefore = workspace.persistence.serialiseCount();
  std::size_t i = 0;
  for (auto _ : state) {
    workspace.app.store->dispatch(Action("request/setUrl", "https://api.example.com/users/" + std::to_string(i++)));
    if (persist) workspace.executor.runPending();
  }
  state.counters["serialisations_per_dispatch"] = benchmark::Counter(
      static_cast<double>(workspace.persistence.serialiseCount() - serialisedBefore) /
      static_cast<double>(state.iterations()));
}

// The dispatch alone, with the write left queued (as while typing fast).
void BM_SetUrlDispatch(benchmark::State& state) { dispatchSetUrl(state, false); }
// Each dispatch followed by its persistence tick: only `request` is serialised again.
void BM_SetUrlDispatchAndPersist(benchmark::State& state) { dispatchSetUrl(state, true); }

BENCHMARK(BM_SetUrlDispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUrlDispatchAndPersist)->Unit(benchmark::kMicrosecond);

}  // namespace

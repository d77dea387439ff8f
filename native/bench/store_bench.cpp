// Typing in the URL bar dispatches `request/setUrl` on every keystroke; with a big workspace in
// the store, each dispatch must stay far below a frame, persistence scheduling included, and
// must not serialise the untouched collections again.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "store/app_store.h"
#include "store/collection_slice.h"
#include "store/manual_executor.h"
#include "store/persistence.h"

namespace {

using vorlent::store::Action;
using vorlent::store::Json;

class NullTarget : public vorlent::store::PersistTarget {
 public:
  vorlent::Result<std::optional<std::string>> read() override {
    return std::optional<std::string>();
  }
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
                               {"headers", Json::array({Json{{"key", "Accept"},
                                                             {"value", "application/json"},
                                                             {"enabled", true}}})},
                               {"params", Json::array()}}}});
      }
      app.store->dispatch(
          Action("collection/importCollection", Json{{"id", "col-" + std::to_string(c)},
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
    workspace.app.store->dispatch(
        Action("request/setUrl", "https://api.example.com/users/" + std::to_string(i++)));
    if (persist) workspace.executor.runPending();
  }
  state.counters["serialisations_per_dispatch"] = benchmark::Counter(
      static_cast<double>(workspace.persistence.serialiseCount() - serialisedBefore) /
      static_cast<double>(state.iterations()));
}

// The dispatch alone, with the write left queued (as while typing fast).
void BM_SetUrlDispatch(benchmark::State& state) {
  dispatchSetUrl(state, false);
}
// Each dispatch followed by its persistence tick: only `request` is serialised again.
void BM_SetUrlDispatchAndPersist(benchmark::State& state) {
  dispatchSetUrl(state, true);
}

// Actions of the collection slice on the same 10,000 requests. Reducers apply all or nothing:
// selecting a node and saving a request are checks that prepare the change, renaming a
// collection works on a copy of the slice, which is what every action would cost if they all
// copied.
void collectionAction(benchmark::State& state,
                      const std::function<Action(const std::string&, std::size_t)>& next) {
  BigWorkspace workspace(20, 500);
  // Imports get new top-level ids; the nodes inside keep theirs.
  const std::string collectionId =
      workspace.app.store->get<vorlent::store::CollectionSlice>().state().collections[3].id;
  std::size_t i = 0;
  for (auto _ : state) workspace.app.store->dispatch(next(collectionId, i++));
}

void BM_CollectionSelectItem(benchmark::State& state) {
  collectionAction(state, [](const std::string&, std::size_t i) {
    return Action("collection/setActiveItem", "c3-r" + std::to_string(i % 500));
  });
}

void BM_CollectionSaveRequest(benchmark::State& state) {
  collectionAction(state, [](const std::string& collectionId, std::size_t i) {
    return Action(
        "collection/updateRequest",
        Json{{"collectionId", collectionId},
             {"requestId", "c3-r250"},
             {"name", "Request " + std::to_string(i)},
             {"request", {{"id", "req-250"}, {"method", "POST"}, {"url", "https://x/"}}}});
  });
}

void BM_CollectionRenameByCopy(benchmark::State& state) {
  collectionAction(state, [](const std::string& collectionId, std::size_t i) {
    return Action(
        "collection/updateCollection",
        Json{{"id", collectionId}, {"name", "Renamed " + std::to_string(i)}, {"description", ""}});
  });
}

BENCHMARK(BM_SetUrlDispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUrlDispatchAndPersist)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectionSelectItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectionSaveRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectionRenameByCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

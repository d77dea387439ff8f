#pragma once

#include <map>
#include <memory>
#include <string>

#include "bridge/command_table.h"
#include "bridge/event_sink.h"
#include "engine/collection_runner.h"

namespace vorlent::bridge {

// `run_collection` ({collectionId, environmentId?, iterations?, delayMs?, stopOnError?,
// runInParallel?}) starts a run of a stored collection and answers {runId} at once; the run
// reports `runner/progress` ({runId, summary, resultsFrom}; see RunProgressFeed) as requests
// finish and `runner/finished` ({runId, summary, notice}: the iterations as one) at the end, with
// every result in history. `cancel_run` ({runId}) stops it: the request in flight finishes, the
// rest are skipped. Handlers run on the store thread.
class RunnerCommands {
 public:
  RunnerCommands(store::Store& store, store::Executor& executor, engine::SendFunction send,
                 EventSink& events);

  // The table must not outlive this.
  void registerCommands(CommandTable& table);

 private:
  store::Store& store_;
  store::Executor& executor_;
  EventSink& events_;
  engine::CollectionRunner runner_;
  std::map<std::string, std::shared_ptr<engine::RunCancellation>, std::less<>> running_;
};

}  // namespace vorlent::bridge

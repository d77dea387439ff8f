#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/event_sink.h"
#include "engine/collection_runner.h"
#include "model/json_fwd.h"
#include "store/executor.h"

namespace vorlent::bridge {

// The `runner/progress` events of one run. A run of thousands of requests reports after every
// one; sending the whole summary each time would grow with the square of the run, and a page
// cannot draw a thousand updates a second anyway. So each event carries the counters and only
// the results that are new since the last event (`resultsFrom` is the index of the first). After
// an event the feed waits one interval on the loop's clock; what happens meanwhile rides on the
// next event, sent when the interval ends.
class RunProgressFeed : public std::enable_shared_from_this<RunProgressFeed> {
 public:
  static constexpr std::chrono::milliseconds kInterval{50};

  RunProgressFeed(std::string runId, store::Executor& executor, EventSink& events);

  void report(const engine::RunSummary& summary);
  // The run ended: nothing more goes out (its final summaries carry the results not sent).
  void stop();
  // How many of the run's results, its iterations one after the other, the page holds from the
  // start without a gap: what the closing event need not send again.
  [[nodiscard]] std::size_t resultsHeld(const std::vector<engine::RunSummary>& summaries) const;

 private:
  void flush();
  void intervalOver();

  std::string runId_;
  store::Executor& executor_;
  EventSink& events_;
  // The iteration whose results are being reported and how many of them went out.
  int iteration_ = -1;
  std::size_t sent_ = 0;
  std::map<int, std::size_t> sentByIteration_;
  // Built from the latest report: the counters with the results not sent yet.
  model::ordered_json pending_;
  bool hasPending_ = false;
  store::TimerHandle interval_;
  bool waiting_ = false;
  bool stopped_ = false;
};

}  // namespace vorlent::bridge

#include "bridge/run_progress_feed.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace vorlent::bridge {

RunProgressFeed::RunProgressFeed(std::string runId, store::Executor& executor, EventSink& events)
    : runId_(std::move(runId)), executor_(executor), events_(events) {}

void RunProgressFeed::report(const engine::RunSummary& summary) {
  if (stopped_) return;
  if (summary.iteration != iteration_) {
    // The last results of the iteration before must not be lost to the next one's first report.
    if (hasPending_) flush();
    iteration_ = summary.iteration;
    sent_ = 0;
  }
  pending_ = engine::toJson(summary, sent_);
  hasPending_ = true;
  if (!waiting_) flush();
}

void RunProgressFeed::stop() {
  stopped_ = true;
  interval_.cancel();
}

std::size_t RunProgressFeed::resultsHeld(const std::vector<engine::RunSummary>& summaries) const {
  std::size_t held = 0;
  for (const auto& summary : summaries) {
    const auto it = sentByIteration_.find(summary.iteration);
    const std::size_t sent = it == sentByIteration_.end() ? 0 : it->second;
    held += sent;
    // Skipped requests at an iteration's end are never reported on their own, so the page
    // may miss an iteration's tail; what follows it is sent again in order.
    if (sent < summary.results.size()) break;
  }
  return held;
}

void RunProgressFeed::flush() {
  const std::size_t count = pending_["results"].size();
  events_.emit("runner/progress",
               model::ordered_json{
                   {"runId", runId_}, {"summary", std::move(pending_)}, {"resultsFrom", sent_}});
  sent_ += count;
  sentByIteration_[iteration_] = sent_;
  pending_ = model::ordered_json();
  hasPending_ = false;
  interval_.cancel();
  waiting_ = true;
  interval_ =
      executor_.postDelayed(kInterval, [self = shared_from_this()] { self->intervalOver(); });
}

void RunProgressFeed::intervalOver() {
  waiting_ = false;
  if (!stopped_ && hasPending_) flush();
}

}  // namespace vorlent::bridge

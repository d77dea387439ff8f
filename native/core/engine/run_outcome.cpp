/*
 * Folds the summaries of a run's iterations into one and words the closing notice from it. The
 * combined status and failure count pick one of three messages. A stop is looked at first, then
 * failures, and success is what remains.
 */
#include "engine/run_outcome.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vorlent::engine {

std::optional<RunSummary> combineRunSummaries(const std::vector<RunSummary>& summaries,
                                              int iterationsAsked) {
  if (summaries.empty()) return std::nullopt;
  // A lone summary is passed through only when one iteration was asked for. With 3 asked, 10
  // requests each and a stop in the first, the code goes on so that the total becomes 30.
  if (summaries.size() == 1 && iterationsAsked <= 1) return summaries.front();
  RunSummary combined = summaries.front();
  combined.totalRequests = summaries.front().totalRequests * std::max(1, iterationsAsked);
  combined.completedRequests = 0;
  combined.failedRequests = 0;
  combined.skippedRequests = 0;
  combined.results.clear();
  combined.totalDuration.reset();
  bool stopped = false;
  bool failed = false;
  for (const auto& summary : summaries) {
    combined.completedRequests += summary.completedRequests;
    combined.failedRequests += summary.failedRequests;
    combined.skippedRequests += summary.skippedRequests;
    combined.results.insert(combined.results.end(), summary.results.begin(), summary.results.end());
    // Stays empty when no summary has a duration, so an unknown time does not turn into 0.
    if (summary.totalDuration) {
      combined.totalDuration = combined.totalDuration.value_or(0) + *summary.totalDuration;
    }
    stopped = stopped || summary.status == RunStatus::Stopped;
    failed = failed || summary.failedRequests > 0;
  }
  combined.endTime = summaries.back().endTime;
  combined.iteration = summaries.back().iteration;
  // A stop outweighs failures, and failures are judged by the counts, not by an iteration's own
  // status.
  combined.status = stopped  ? RunStatus::Stopped
                    : failed ? RunStatus::Failed
                             : RunStatus::Completed;
  return combined;
}

RunNotice runNotice(const RunSummary& combined, int iterationsAsked, int iterationsRan) {
  const bool many = iterationsAsked > 1;
  const auto across = [&](int count) {
    return many ? " across " + std::to_string(count) + " iteration(s)" : std::string();
  };
  const std::string total = std::to_string(combined.totalRequests);
  if (combined.status == RunStatus::Stopped) {
    // This text names the iterations that ran; the other two name the number asked for.
    return {"info", "Collection run stopped. " + std::to_string(combined.completedRequests) +
                        " of " + total + " requests completed" + across(iterationsRan) + "."};
  }
  if (combined.failedRequests == 0) {
    return {"success", "Collection run completed successfully! All " + total + " requests passed" +
                           across(iterationsAsked) + "."};
  }
  return {"warning", "Collection run completed with " + std::to_string(combined.failedRequests) +
                         " failed requests out of " + total + across(iterationsAsked) + "."};
}

}  // namespace vorlent::engine

#pragma once

// How a finished run reads as a whole: its iterations as one summary and the notice at its end.
#include <optional>
#include <string>
#include <vector>

#include "engine/collection_runner.h"

namespace vorlent::engine {

// The iterations' summaries as one: totals summed (the total as asked, iterations times the
// requests), results in order, first start to last end, stopped when any iteration stopped.
// Nothing for no summaries.
std::optional<RunSummary> combineRunSummaries(const std::vector<RunSummary>& summaries,
                                              int iterationsAsked);

struct RunNotice {
  std::string level;  // "info", "success" or "warning"
  std::string text;
};

// The notification at the end of a run; `iterationsRan` may be fewer than asked when stopped.
RunNotice runNotice(const RunSummary& combined, int iterationsAsked, int iterationsRan);

}  // namespace vorlent::engine

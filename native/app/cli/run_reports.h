#pragma once

// What `vorlent run` writes about a run: the summary table on the terminal, a JSON report and
// a JUnit XML report. None of them carries a request's headers or a response's body, and
// every text passes through the scrubber first, so a secret value cannot reach a file.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/collection_runner.h"

namespace vorlent::app {

// Replaces the values that must not be written; returns the text unchanged when none occurs.
using Scrubber = std::function<std::string(const std::string&)>;

struct RunReport {
  std::string collectionName;
  std::optional<std::string> environmentName;
  int iterationsAsked = 1;
  std::vector<engine::RunSummary> summaries;
  // Request id to the URL as stored (placeholders unresolved), for the reports.
  std::function<std::string(const std::string& requestId)> storedUrl;
};

// "HTTP 404 Not Found", the error text, or "skipped".
std::string failureReason(const engine::RequestResult& result);

// One line per finished request, for a terminal.
std::string progressLine(const engine::RequestResult& result, const Scrubber& scrub);

void writeSummaryTable(const RunReport& report, const Scrubber& scrub, std::ostream& out);
std::string jsonReport(const RunReport& report, const Scrubber& scrub);
std::string junitReport(const RunReport& report, const Scrubber& scrub);

}  // namespace vorlent::app

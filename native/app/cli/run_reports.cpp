/*
 * Renders a finished run as a console table, a JSON document or JUnit XML, and a single result as
 * a progress line. The three reports share the totals summed over all iterations, and wherever a
 * failure is explained the words come from failureReason. Names, URLs and reasons pass through the
 * caller's scrubber before they are formatted. Nothing here keeps state between calls; the JSON
 * and XML are returned as text, while the table goes straight to a stream.
 */
#include "cli/run_reports.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "platform/iso_time.h"
#include "transport/reply.h"

namespace vorlent::app {
namespace {

using engine::RequestResult;
using engine::ResultStatus;
using engine::RunSummary;
using Json = nlohmann::ordered_json;

// Three decimals keep the milliseconds exact: 1234 becomes "1.234".
std::string seconds(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms) / 1000.0);
  return text;
}

// Meant for people, unlike seconds: 850 gives "850ms" and 1500 gives "1.50s". Both a missing
// duration and zero show as "-".
std::string durationText(std::optional<std::int64_t> ms) {
  if (!ms || *ms == 0) return "-";
  if (*ms < 1000) return std::to_string(*ms) + "ms";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fs", static_cast<double>(*ms) / 1000.0);
  return text;
}

// Reads the number as milliseconds since the system clock's epoch. A missing time gives empty
// text, which the JSON report writes as it is.
std::string isoTime(std::optional<std::int64_t> ms) {
  if (!ms) return {};
  return platform::formatIsoTime(
      std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms)));
}

// Attribute and text content alike; characters XML 1.0 cannot hold at all are dropped.
std::string xmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // Line breaks and tabs are written as character references, because an XML parser turns the
      // raw characters into spaces inside an attribute.
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        // Drops the remaining control characters below 0x20. The cast makes bytes from 0x80 up
        // compare as large numbers, so the parts of a multi-byte UTF-8 character are kept.
        if (static_cast<unsigned char>(c) >= 0x20 || c < 0) out += c;
        break;
    }
  }
  return out;
}

struct Totals {
  int total = 0;
  int passed = 0;
  int failed = 0;
  int skipped = 0;
  std::int64_t duration = 0;
};

// The duration is the sum of the iterations' own durations, with a missing one counted as zero.
Totals totalsOf(const std::vector<RunSummary>& summaries) {
  Totals totals;
  for (const auto& summary : summaries) {
    totals.total += summary.totalRequests;
    totals.passed += summary.completedRequests;
    totals.failed += summary.failedRequests;
    totals.skipped += summary.skippedRequests;
    totals.duration += summary.totalDuration.value_or(0);
  }
  return totals;
}

// A stop anywhere outranks a failure: iterations that failed and then stopped give "stopped". No
// summaries at all give "completed".
std::string overallStatus(const std::vector<RunSummary>& summaries) {
  bool failed = false;
  for (const auto& summary : summaries) {
    if (summary.status == engine::RunStatus::Stopped) return "stopped";
    failed = failed || summary.status == engine::RunStatus::Failed;
  }
  return failed ? "failed" : "completed";
}

// Goes by the number of iterations asked for, not by how many ran, so a run of five stopped during
// its first is still labelled "(iteration 1)".
std::string suiteName(const RunReport& report, const RunSummary& summary) {
  if (report.iterationsAsked <= 1) return report.collectionName;
  return report.collectionName + " (iteration " + std::to_string(summary.iteration) + ")";
}

}  // namespace

// Meant for results that did not succeed. The order of the checks decides: a skip first, then an
// error text, and the response's status last, as in "HTTP 404 Not Found". A status without a known
// phrase gives the number alone. The text is returned unscrubbed, so callers have to pass it
// through the scrubber.
std::string failureReason(const RequestResult& result) {
  if (result.status == ResultStatus::Skipped) return "skipped";
  if (result.error) return *result.error;
  if (result.response) {
    const auto status = result.response->metadata.status;
    std::string text = "HTTP " + std::to_string(status);
    const std::string_view phrase = transport::statusText(status);
    if (!phrase.empty()) text += " " + std::string(phrase);
    return text;
  }
  return "failed";
}

// Whatever is not a success is marked FAIL, a skipped result included; its reason at the end of
// the line tells them apart.
std::string progressLine(const RequestResult& result, const Scrubber& scrub) {
  std::string line = result.status == ResultStatus::Success ? "  ok    " : "  FAIL  ";
  line += result.method + " " + scrub(result.requestName);
  // A status of 0 is no HTTP status and is left out.
  if (result.response && result.response->metadata.status != 0) {
    line += "  " + std::to_string(result.response->metadata.status);
  }
  line += "  " + durationText(result.duration);
  if (result.status != ResultStatus::Success) line += "  " + scrub(failureReason(result));
  return line;
}

void writeSummaryTable(const RunReport& report, const Scrubber& scrub, std::ostream& out) {
  out << "Collection: " << scrub(report.collectionName) << "\n";
  out << "Environment: " << (report.environmentName ? scrub(*report.environmentName) : "none")
      << "\n\n";
  char line[160];
  // The heading, the iteration rows and the total row use the same column widths; changing one
  // format means changing all three. snprintf cuts a line that would overrun the buffer.
  std::snprintf(line, sizeof line, "%-10s %9s %8s %8s %8s %10s\n", "iteration", "requests",
                "passed", "failed", "skipped", "duration");
  out << line;
  for (const auto& summary : report.summaries) {
    std::snprintf(line, sizeof line, "%-10d %9d %8d %8d %8d %10s\n", summary.iteration,
                  summary.totalRequests, summary.completedRequests, summary.failedRequests,
                  summary.skippedRequests, durationText(summary.totalDuration).c_str());
    out << line;
  }
  const Totals totals = totalsOf(report.summaries);
  std::snprintf(line, sizeof line, "%-10s %9d %8d %8d %8d %10s\n", "total", totals.total,
                totals.passed, totals.failed, totals.skipped,
                durationText(totals.duration).c_str());
  out << line;
  bool heading = false;
  for (const auto& summary : report.summaries) {
    for (const auto& result : summary.results) {
      // Skipped requests are counted in the table but not listed as failures.
      if (result.status == ResultStatus::Success || result.status == ResultStatus::Skipped) {
        continue;
      }
      // The heading is printed with the first failure found, so a run without failures has no
      // empty section.
      if (!heading) out << "\nFailed requests:\n";
      heading = true;
      out << "  [" << summary.iteration << "] " << scrub(result.requestName) << ": "
          << scrub(failureReason(result)) << "\n";
    }
  }
  out << "\nRun " << overallStatus(report.summaries) << ": " << totals.passed << " of "
      << totals.total << " requests passed\n";
}

// The JSON type keeps keys in the order they are added, so the output's layout follows this code.
std::string jsonReport(const RunReport& report, const Scrubber& scrub) {
  const Totals totals = totalsOf(report.summaries);
  Json runs = Json::array();
  for (const auto& summary : report.summaries) {
    Json results = Json::array();
    for (const auto& result : summary.results) {
      Json item = Json::object();
      item["requestId"] = result.requestId;
      item["name"] = scrub(result.requestName);
      item["method"] = result.method;
      // storedUrl is optional; without it the URL is empty text. The id, not the name, finds the
      // URL, since names may repeat.
      item["url"] = scrub(report.storedUrl ? report.storedUrl(result.requestId) : "");
      item["status"] = engine::statusName(result.status);
      // Null tells a request that got no response from one that did; the same goes for the size
      // below.
      item["code"] = result.response ? Json(result.response->metadata.status) : Json(nullptr);
      item["duration"] = result.duration ? Json(*result.duration) : Json(nullptr);
      item["size"] = result.response ? Json(result.response->metadata.sizeBytes) : Json(nullptr);
      item["error"] = result.status == ResultStatus::Success ? Json(nullptr)
                                                             : Json(scrub(failureReason(result)));
      results.push_back(std::move(item));
    }
    // A list made up of pairs that start with a string is read by the library as an object, so one
    // object per iteration is added.
    runs.push_back({{"iteration", summary.iteration},
                    {"status", engine::statusName(summary.status)},
                    {"total", summary.totalRequests},
                    {"passed", summary.completedRequests},
                    {"failed", summary.failedRequests},
                    {"skipped", summary.skippedRequests},
                    {"startTime", isoTime(summary.startTime)},
                    {"endTime", isoTime(summary.endTime)},
                    {"duration", summary.totalDuration.value_or(0)},
                    {"results", std::move(results)}});
  }
  Json out = Json::object();
  out["collection"] = scrub(report.collectionName);
  out["environment"] =
      report.environmentName ? Json(scrub(*report.environmentName)) : Json(nullptr);
  out["iterations"] = report.iterationsAsked;
  out["summary"] = {{"status", overallStatus(report.summaries)},
                    {"total", totals.total},
                    {"passed", totals.passed},
                    {"failed", totals.failed},
                    {"skipped", totals.skipped},
                    {"duration", totals.duration}};
  out["runs"] = std::move(runs);
  // Indents by two and leaves UTF-8 text unescaped. The replace handler puts a substitute
  // character in place of invalid UTF-8, where the default would throw and lose the whole report.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Each iteration becomes a testsuite and each result a testcase. Text is scrubbed before it is
// escaped, and the order matters: a secret "a&bc" would no longer match once it had become
// "a&amp;bc".
std::string junitReport(const RunReport& report, const Scrubber& scrub) {
  const Totals totals = totalsOf(report.summaries);
  const std::string name = xmlEscape(scrub(report.collectionName));
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Failed requests are all counted as failures, including those that got no response, so errors
  // is a fixed 0 here and in each suite.
  xml << "<testsuites name=\"" << name << "\" tests=\"" << totals.total << "\" failures=\""
      << totals.failed << "\" errors=\"0\" skipped=\"" << totals.skipped << "\" time=\""
      << seconds(totals.duration) << "\">\n";
  for (const auto& summary : report.summaries) {
    xml << "  <testsuite name=\"" << xmlEscape(scrub(suiteName(report, summary))) << "\" tests=\""
        << summary.totalRequests << "\" failures=\"" << summary.failedRequests
        << "\" errors=\"0\" skipped=\"" << summary.skippedRequests << "\" time=\""
        << seconds(summary.totalDuration.value_or(0)) << "\"";
    // Left out when the start is unknown, as an empty timestamp would not be a valid date.
    if (summary.startTime) xml << " timestamp=\"" << isoTime(summary.startTime) << "\"";
    xml << ">\n";
    for (const auto& result : summary.results) {
      xml << "    <testcase classname=\"" << name << "\" name=\""
          << xmlEscape(scrub(result.requestName)) << "\" time=\""
          << seconds(result.duration.value_or(0)) << "\"";
      // A passed request has nothing to add, so its element closes itself.
      if (result.status == ResultStatus::Success) {
        xml << "/>\n";
        continue;
      }
      xml << ">\n";
      const std::string reason = xmlEscape(scrub(failureReason(result)));
      if (result.status == ResultStatus::Skipped) {
        xml << "      <skipped message=\"" << reason << "\"/>\n";
      } else {
        const std::string url =
            xmlEscape(scrub(report.storedUrl ? report.storedUrl(result.requestId) : ""));
        // The type separates a request that ended with an error text from one judged by its
        // response. The reason appears both as the attribute and in the body; it was escaped once
        // above and must not be escaped again.
        xml << "      <failure message=\"" << reason << "\" type=\""
            << (result.error ? "RequestError" : "HttpStatus") << "\">" << xmlEscape(result.method)
            << " " << url << ": " << reason << "</failure>\n";
      }
      xml << "    </testcase>\n";
    }
    xml << "  </testsuite>\n";
  }
  xml << "</testsuites>\n";
  return xml.str();
}

}  // namespace vorlent::app

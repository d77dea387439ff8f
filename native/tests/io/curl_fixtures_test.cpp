/*
 * Compares the importer's results with stored JSON files, one for each .curl input in the data
 * folder. Each input is parsed, flattened by describe and compared as ordered JSON, so the order
 * of keys counts. With VORLENT_WRITE_FIXTURES set, the expected file is overwritten before it is
 * read, so such a run agrees with itself and the changed files need checking by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "io/curl_import.h"

namespace vorlent::io {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  // Binary mode keeps CR LF pairs as stored on each platform. A file that can't be opened reads as
  // empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Every <name>.curl under data/io/curl is imported and compared with <name>.json: the requests
// without their new ids, then the issues.
nlohmann::ordered_json describe(const CurlImportResult& result) {
  nlohmann::ordered_json out;
  out["requests"] = nlohmann::ordered_json::array();
  for (const ParsedCurlRequest& request : result.requests) {
    nlohmann::ordered_json spec = toRequestSpec(request);
    spec.erase("id");
    spec["name"] = request.name;
    out["requests"].push_back(spec);
  }
  const auto issues = [](const std::vector<CurlIssue>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const CurlIssue& issue : list) {
      array.push_back({{"severity", severityName(issue.severity)},
                       {"code", issue.code},
                       {"message", issue.message},
                       {"line", issue.line.value_or(0)}});
    }
    return array;
  };
  out["errors"] = issues(result.errors);
  out["warnings"] = issues(result.warnings);
  return out;
}

TEST(CurlFixtures, ImportMatchesExpected) {
  const fs::path dir = fs::path(VORLENT_TEST_DATA_DIR) / "io" / "curl";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".curl") continue;
    fs::path expectedPath = entry.path();
    expectedPath.replace_extension(".json");
    const nlohmann::ordered_json actual = describe(parseCurlInput(readFile(entry.path())));
    if (std::getenv("VORLENT_WRITE_FIXTURES") != nullptr) {
      std::ofstream(expectedPath) << actual.dump(2) << "\n";
    }
    // Exceptions are off, so a missing or broken expected file gives a discarded value, and the
    // assert below can name the path.
    const auto expected = nlohmann::ordered_json::parse(readFile(expectedPath), nullptr, false);
    ASSERT_FALSE(expected.is_discarded()) << expectedPath;
    EXPECT_EQ(actual, expected) << entry.path() << "\n" << actual.dump(2);
    ++checked;
  }
  // Without this an empty folder would pass.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace vorlent::io

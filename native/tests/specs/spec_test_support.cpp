/*
 * Helpers for the spec tests that load test data files and condense or search lists of issues.
 */
#include "specs/spec_test_support.h"

#include <fstream>
#include <sstream>

namespace vorlent::specs::testing {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VORLENT_TEST_DATA_DIR) + "/specs/" + name, std::ios::binary);
  // A file that cannot be opened gives an empty string, not an error.
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> issueKeys(const Issues& issues) {
  std::vector<std::string> keys;
  for (const auto& issue : issues) {
    keys.push_back(std::string(levelName(issue.level)) + ":" + issue.code);
  }
  return keys;
}

// The result points into `issues`, so the list must outlive it.
const SpecIssue* findIssue(const Issues& issues, std::string_view code) {
  for (const auto& issue : issues) {
    if (issue.code == code) return &issue;
  }
  return nullptr;
}

}  // namespace vorlent::specs::testing

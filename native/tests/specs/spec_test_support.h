#pragma once

#include <string>
#include <vector>

#include "specs/spec_issue.h"

namespace vorlent::specs::testing {

std::string fixture(const std::string& name);

// "LEVEL:CODE" per issue, in order, for compact expectations.
std::vector<std::string> issueKeys(const Issues& issues);

// True when some issue has this code.
const SpecIssue* findIssue(const Issues& issues, std::string_view code);

// Ids 1, 2, 3... so normalised output is comparable.
struct CountingIds {
  int next = 0;
  std::string operator()() { return "op-" + std::to_string(++next); }
};

}  // namespace vorlent::specs::testing

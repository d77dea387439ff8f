#pragma once

// The program's `.env` dialect: reading, the validity test, writing, and merging imported
// variables into an environment.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/environment.h"

namespace vorlent::io {

inline constexpr const char* dotenvInvalidMessage =
    "Invalid .env file format. Expected KEY=value pairs.";
inline constexpr const char* dotenvEmptyMessage = "No variables found in the .env file";

// Name to value in first-appearance order; a later line with the same name replaces the value.
model::TextMap parseDotenv(std::string_view text);

// At least one non-comment line names a variable with letters, digits and underscores, not
// starting with a digit.
bool isDotenv(std::string_view text);

// A two-line header with the generation time, a blank line, then one `NAME=value` line per
// variable, quoting and escaping values that need it. No final line feed.
std::string serializeDotenv(
    const model::TextMap& variables,
    std::chrono::system_clock::time_point generated = std::chrono::system_clock::now());

struct DotenvMerge {
  model::TextMap merged;
  int added = 0;
  int updated = 0;
  int skipped = 0;
};

// Existing names are replaced only when `overwrite` is set; new names are appended. Nothing is
// ever removed.
DotenvMerge mergeVariables(const model::TextMap& existing, const model::TextMap& imported,
                           bool overwrite);

// A merge into an environment's own variables. Secret-typed variables stay secret: their new
// values are handed back in `secretValues` for the secret store and never written into the
// record. New names take the form of the object (typed "config" variables when it is typed).
struct EnvironmentMerge {
  model::Variables variables;
  std::vector<std::pair<std::string, std::string>> secretValues;
  int added = 0;
  int updated = 0;
  int skipped = 0;
};
EnvironmentMerge mergeIntoEnvironment(const model::Variables& existing,
                                      const model::TextMap& imported, bool overwrite);

// "Variables imported: " with the non-zero counts, e.g. "Variables imported: 2 added, 1 skipped".
std::string dotenvImportMessage(int added, int updated, int skipped);

// Names that suggest a credential (key, secret, token, password, auth, credential, api_key,
// apikey, private anywhere, without regard to case), in order.
std::vector<std::string> sensitiveDotenvNames(const model::TextMap& variables);

// The environment's name lower-cased, each run of white space made one "_", then ".env".
std::string dotenvFileName(std::string_view environmentName);

}  // namespace vorlent::io

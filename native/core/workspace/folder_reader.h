#pragma once

// Reads a workspace folder back into records, checks what a folder holds, and computes the
// folder's change stamp. One bad file never fails a read: it is skipped with a warning.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/collection.h"
#include "model/environment.h"

namespace vorlent::workspace {

struct ReadCounts {
  int collections = 0;
  int requests = 0;
  int folders = 0;
  int environments = 0;

  bool operator==(const ReadCounts&) const = default;
};

struct ReadResult {
  bool success = false;
  std::string workspaceName;
  ReadCounts counts;
  std::vector<model::Collection> collections;
  std::vector<model::Environment> environments;  // variables in plain form
  std::vector<std::string> warnings;
  std::string error;
};

ReadResult readWorkspace(const std::string& root);

struct ValidateResult {
  bool valid = false;
  std::string name = "Unknown Workspace";
  bool hasCollections = false;
  bool hasEnvironments = false;
  int collectionCount = 0;
  int environmentCount = 0;
  std::vector<std::string> collectionNames;
  std::vector<std::string> environmentNames;
  std::vector<std::string> errors;
};

ValidateResult validateWorkspace(const std::string& root);

// workspace.json exists, parses and has the workspace type.
bool isWorkspace(const std::string& root);
// No entry whose name does not begin with "."; also true when the folder cannot be listed.
bool isEmptyFolder(const std::string& root);
bool hasWorkspaceFile(const std::string& root);

// The newest modification time (ms) of anything the reader reads: workspace.json, collections/
// and environments/ with everything below them. Nothing when the folder cannot be looked at.
std::optional<std::int64_t> folderChangeStamp(const std::string& root);

}  // namespace vorlent::workspace

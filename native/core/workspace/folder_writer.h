#pragma once

// Writes collections and environments into a workspace folder. Every file goes through an
// atomic replace: each new content is first written to a temporary sibling; once all of them
// are on disk (synced one by one for a few files, with one file-system sync for many) they are
// renamed over their targets. A writer stopped at any point leaves every file either old or
// new, never part-written. A file whose contents would not change apart from its time stamps
// is left untouched, so saving an unchanged workspace rewrites nothing and one edited request
// rewrites one file.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/collection.h"
#include "model/environment.h"

namespace vorlent::workspace {

using WriteTextFile = std::function<Status(const std::string& path, std::string_view text)>;

struct WriteOptions {
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  // Replaces the staged atomic write of each file; tests use it to make one write fail.
  WriteTextFile writeFile;
  // Runs when every new file is written and synced, before the first rename; tests use it to
  // stop a writer there.
  std::function<void()> beforeCommit;
  // Lines a user may want when a write goes wrong in part (stale entries it could not remove).
  std::vector<std::string>* log = nullptr;
};

struct WriteCounts {
  int collections = 0;
  int requests = 0;
  int folders = 0;
  int environments = 0;
  // Files actually replaced; those already holding the same contents are not counted.
  int filesWritten = 0;

  bool operator==(const WriteCounts&) const = default;
};

struct FullWriteResult {
  bool success = false;
  std::string rootPath;
  WriteCounts counts;
  std::string error;
};

// Into the parent directory's sub-directory named by sanitising the workspace name.
FullWriteResult writeWorkspace(const std::vector<model::Collection>& collections,
                               const std::vector<model::Environment>& environments,
                               const std::string& parentDir,
                               std::string_view workspaceName = "Vorlent Workspace",
                               const WriteOptions& options = {});

// Into `root` itself (a linked folder).
FullWriteResult writeWorkspaceInto(const std::vector<model::Collection>& collections,
                                   const std::vector<model::Environment>& environments,
                                   const std::string& root, std::string_view workspaceName,
                                   const WriteOptions& options = {});

// The collection at `index` of `collections` (all of them are needed to give it the same
// directory name the full write gives it). A directory left behind by an earlier name of the
// same collection is removed.
Status writeCollection(const std::vector<model::Collection>& collections, std::size_t index,
                       const std::string& root, const WriteOptions& options = {});

// Rewrites the manifest for all environments and the file of the one at `index`.
Status writeEnvironment(const std::vector<model::Environment>& environments, std::size_t index,
                        const std::string& root, const WriteOptions& options = {});

// A new project in `root`: the metadata, empty collections/ and environments/, and whatever
// the store holds.
Status writeNewProject(const std::vector<model::Collection>& collections,
                       const std::vector<model::Environment>& environments, const std::string& root,
                       std::string_view workspaceName = "Vorlent Workspace",
                       const WriteOptions& options = {});

}  // namespace vorlent::workspace

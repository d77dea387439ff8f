#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "specs/operation_search.h"
#include "specs/spec_issue.h"

namespace vorlent::specs {

// The folder of index files under the application data directory.
inline constexpr const char* kIndexFolder = "spec-index";

// Writes `<dataDir>/spec-index/<id>.json` atomically (two-space JSON), creating the folder.
Status writeIndexFile(const std::filesystem::path& dataDir, const Json& index);

// Reads an index file back; `indexPath` is relative to the data directory and must stay
// inside its index folder.
Result<Json> readIndexFile(const std::filesystem::path& dataDir, const std::string& indexPath);

// Loaded indexes by spec id for the life of the process; loads run one at a time.
class IndexCache {
 public:
  explicit IndexCache(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

  // From memory when present, else from the file (then kept). Failures: the reader's message,
  // or "Failed to load spec index". Shared, not copied: an index is megabytes of tree, and a
  // removed or replaced one stays whole for whoever still reads it.
  Result<std::shared_ptr<const Json>> load(const std::string& specId,
                                           const std::string& indexPath);
  // The index's operations ready to search, taken apart on the first search and kept.
  Result<std::shared_ptr<const OperationSearch>> searcher(const std::string& specId,
                                                          const std::string& indexPath);
  // Puts a freshly written index in place, so the next load needs no file read.
  void put(const std::string& specId, Json index);
  void forget(const std::string& specId);

 private:
  std::filesystem::path dataDir_;
  std::mutex mutex_;
  struct Entry {
    explicit Entry(Json loaded) : index(std::move(loaded)) {}
    Json index;
    std::optional<OperationSearch> search;  // points into `index`
  };
  Result<std::shared_ptr<Entry>> entry(const std::string& specId, const std::string& indexPath);

  std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries_;
};

}  // namespace vorlent::specs

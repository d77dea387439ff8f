#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/command_table.h"
#include "specs/index_files.h"
#include "specs/spec_import.h"
#include "store/executor.h"
#include "store/store.h"
#include "transport/transport.h"

namespace vorlent::bridge {

// OpenAPI and Swagger documents for the import dialog and the explorer. Parsing, fetching and
// file work run on worker threads; store changes are posted back to the store thread.
//   `spec_validate_text` ({text}) → {outcome, issues, stats}
//   `spec_preview` ({from: "paste"|"file"|"url", text?, path?, url?, displayName?,
//                    convertSwagger?}) → preview: outcome, issues, stats, index?, error?,
//                    swagger2Detected, conversionWarnings?
//   `spec_import` (same arguments) → the registered summary; writes the index file and
//                    dispatches `openapi/importSpec`; fails with the preview's error
//   `spec_list_indexes` ({}) → the slice's summaries
//   `spec_load_index` ({id}) → the index record
//   `spec_search_operations` ({id, query?, limit?, methods?, tags?, deprecated?, pathPrefix?,
//                    idsOnly?}) → [{operation, score, highlights}], or the operations' ids
//   `spec_render_operations` ({id, operationIds}) → {rendered: [{operationId, name, request,
//                    result}], allEnvVars, totalWarnings,
//                    preselected: the names of allEnvVars to offer checked}
//   `spec_quick_request` ({text}) → RequestSpec of the document's first operation
class SpecCommands {
 public:
  SpecCommands(store::Store& store, store::Executor& executor, transport::Transport& transport,
               std::filesystem::path dataDir);
  // Waits for work still running; its replies are dropped.
  ~SpecCommands();
  SpecCommands(const SpecCommands&) = delete;
  SpecCommands& operator=(const SpecCommands&) = delete;

  // The table must not outlive this object.
  void registerCommands(CommandTable& table);

 private:
  void runOffThread(std::function<void()> work);
  // Runs `task` on the store thread unless this object is gone by then.
  void postToStore(std::function<void()> task);
  // The index path of a spec known to the slice; call on the store thread.
  [[nodiscard]] std::optional<std::string> indexPathOf(const std::string& specId) const;
  void withIndex(const Args& args, Reply reply, std::function<Result<Json>(const Json&)> use);
  // The import that follows a preview of the same document takes the preview's index instead
  // of reading and indexing the document again.
  void keepPreview(std::optional<std::string> key, std::shared_ptr<specs::ImportPreview> preview);
  std::shared_ptr<specs::ImportPreview> takePreview(const std::optional<std::string>& key);

  store::Store& store_;
  store::Executor& executor_;
  transport::Transport& transport_;
  std::filesystem::path dataDir_;
  specs::IndexCache cache_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex keptMutex_;
  std::string keptKey_;
  std::shared_ptr<specs::ImportPreview> kept_;
  std::mutex workersMutex_;
  std::vector<Worker> workers_;
};

}  // namespace vorlent::bridge

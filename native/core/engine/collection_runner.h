#pragma once

// Running a whole collection: every request of the tree in order (or several at once), with a
// chosen environment, over one or more iterations, with progress after each request and a
// summary per iteration. Every result goes into history as an editor send would. Everything
// here runs on the store thread; replies and timers come back through the executor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "engine/cookies.h"
#include "engine/variables.h"
#include "model/collection.h"
#include "model/environment.h"
#include "model/json_fwd.h"
#include "model/response.h"
#include "store/executor.h"
#include "store/slice_clock.h"
#include "store/store.h"
#include "transport/send_options.h"

namespace vorlent::engine {

// How many requests a parallel run keeps in flight at once. A collection of thousands would
// otherwise open as many sockets together, which exhausts descriptors and looks like an attack
// to the server; the per-host bound is what browsers keep to one origin.
struct RunConcurrency {
  int perHost = 6;
  int total = 64;
};

// Shared between the caller and the run: set from the store thread, read by the run.
class RunCancellation {
 public:
  void cancel();
  [[nodiscard]] bool cancelled() const { return cancelled_; }
  // Called once on cancel(); the run uses it to cut a delay short.
  void onCancel(std::function<void()> callback);

 private:
  bool cancelled_ = false;
  std::function<void()> callback_;
};

struct RunConfig {
  model::Collection collection;
  std::optional<model::Environment> environment;
  SecretValues secrets;  // values of the environment's secret-typed variables
  int iterations = 1;    // 1 to 100
  std::int64_t delayMs = 0;
  bool stopOnError = false;
  bool runInParallel = false;
  std::shared_ptr<RunCancellation> cancellation;  // none: the run cannot be stopped
  // When given, only these request ids run.
  std::optional<std::vector<std::string>> selectedRequests;
  std::int64_t requestTimeoutMs = 30000;
  bool validateSsl = true;
  RunConcurrency concurrency;
  // Whether each result becomes a history entry with its body in the body cache.
  bool recordHistory = true;
  // Whether results keep the response body; a long run that only reports statuses can let
  // them go as they arrive.
  bool keepResponseBodies = true;
};

enum class ResultStatus { Running, Success, Failed, Skipped };
enum class RunStatus { Running, Completed, Failed, Stopped };

std::string statusName(ResultStatus status);
std::string statusName(RunStatus status);

struct RequestResult {
  std::string requestId;
  std::string requestName;
  std::string method;  // as stored, "GET" when empty; "" for a skipped request
  ResultStatus status = ResultStatus::Running;
  std::optional<std::int64_t> startTime;  // ms since the epoch
  std::optional<std::int64_t> endTime;
  std::optional<std::int64_t> duration;  // ms
  std::optional<model::ResponseRecord> response;
  std::optional<std::string> error;
};

struct RunSummary {
  std::string collectionId;
  std::string collectionName;
  RunStatus status = RunStatus::Running;
  int totalRequests = 0;
  int completedRequests = 0;  // successes
  int failedRequests = 0;
  int skippedRequests = 0;
  std::vector<RequestResult> results;
  std::optional<std::int64_t> startTime;
  std::optional<std::int64_t> endTime;
  std::optional<std::int64_t> totalDuration;
  std::optional<model::Environment> environment;
  std::optional<std::string> environmentName;
  int iteration = 1;
};

// Times as ISO 8601 text; the response without its headers' order changed.
model::ordered_json toJson(const RequestResult& result);
model::ordered_json toJson(const RunSummary& summary);
// The summary with only the results from `resultsFrom` on, for reports that went out before.
model::ordered_json toJson(const RunSummary& summary, std::size_t resultsFrom);

// The saved requests of the tree depth-first in stored order; with `selected`, only those
// whose id it lists.
std::vector<const model::SavedRequest*> runOrder(
    const std::vector<model::TreeItem>& items,
    const std::optional<std::vector<std::string>>& selected = std::nullopt);

// The first folder of that name anywhere in the tree, depth-first.
const model::Folder* findFolderByName(const std::vector<model::TreeItem>& items,
                                      const std::string& name);

// The request as the runner sends it: variables resolved and checked, path parameters filled,
// the editor's assembly with the runner's differences (the URL keeps its query text, URL-encoded
// rows go only when switched on explicitly and bring their Content-Type, a Basic record is
// sent even when empty, the request's own settings are ignored). Fails with the text the
// result shows.
Result<transport::SendRequestOptions> prepareRunRequest(const model::RequestSpec& request,
                                                        const VariableScope& scope,
                                                        std::int64_t timeoutMs, bool validateSsl);

struct RunnerOptions {
  store::NowMs nowMs;  // the system clock when empty
};

class CollectionRunner {
 public:
  using ResultDone = std::function<void(RequestResult)>;
  using Progress = std::function<void(const RunSummary&)>;
  using IterationDone = std::function<void(RunSummary)>;
  using RunDone = std::function<void(std::vector<RunSummary>)>;

  // `send` is the raw transport send; its replies may arrive on any thread. The store (its
  // cookie jar, history and body cache) and the executor must outlive every run.
  CollectionRunner(store::Store& store, store::Executor& executor, SendFunction send,
                   RunnerOptions options = {});
  ~CollectionRunner();
  CollectionRunner(const CollectionRunner&) = delete;
  CollectionRunner& operator=(const CollectionRunner&) = delete;
  CollectionRunner(CollectionRunner&&) = delete;
  CollectionRunner& operator=(CollectionRunner&&) = delete;

  // One request through the cookie jar; `done` runs once on the store thread.
  void runSingleRequest(const model::SavedRequest& saved, const model::Environment* environment,
                        const SecretValues& secrets, ResultDone done,
                        std::int64_t timeoutMs = 30000, bool validateSsl = true);

  // One iteration. `progress` gets the summary after each finished request.
  void runCollectionOnce(const RunConfig& config, int iteration, Progress progress,
                         IterationDone done);

  // Every iteration in turn; after a failed one, none more when `stopOnError` is set.
  void runCollection(const RunConfig& config, Progress progress, RunDone done);

 private:
  struct Iteration;
  struct RunLoop;
  // A parallel run's request, assembled and waiting for a free slot.
  struct ReadySend {
    std::size_t index = 0;
    std::string host;
    transport::SendRequestOptions options;
    RequestResult result;
  };

  void sendPrepared(transport::SendRequestOptions options, RequestResult started, ResultDone done);
  void startSend(const std::shared_ptr<Iteration>& run, std::size_t index);
  void sendNext(const std::shared_ptr<Iteration>& run);
  void pumpParallel(const std::shared_ptr<Iteration>& run);
  void launch(const std::shared_ptr<Iteration>& run, ReadySend ready);
  void finishResult(const std::shared_ptr<Iteration>& run, RequestResult result);
  void finishIteration(const std::shared_ptr<Iteration>& run);
  void nextIteration(const std::shared_ptr<RunLoop>& loop);
  void record(const RunConfig& config, const model::SavedRequest& saved,
              const RequestResult& result);
  [[nodiscard]] std::int64_t now() const { return nowMs_(); }

  store::Store& store_;
  store::Executor& executor_;
  SendFunction send_;
  store::NowMs nowMs_;
  // Replies and timers that arrive after the runner is gone are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorlent::engine

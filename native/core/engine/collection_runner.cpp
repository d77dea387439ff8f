/*
 * Runs the saved requests of a collection, one after another or several at once, and gathers their
 * results into one summary per iteration. A request is resolved and assembled by
 * prepareRunRequest, sent by sendPrepared and counted by finishResult; finishIteration then
 * settles the status and hands the summary on. The state of an iteration lives in a shared
 * Iteration object that pending callbacks keep alive, while a weak copy of `alive_` tells them
 * whether the runner still exists. The Iteration is changed without a lock, so its callbacks must
 * not run at the same time.
 */
#include "engine/collection_runner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/assembly.h"
#include "engine/history_recording.h"
#include "engine/path_params.h"
#include "model/id.h"
#include "platform/base64.h"
#include "platform/iso_time.h"
#include "platform/text.h"

namespace vorlent::engine {

namespace {

using Json = model::ordered_json;

constexpr const char* kUnknownError = "Unknown error occurred";

// A row whose `enabled` is unset counts as off here.
bool explicitlyOn(const model::KeyValueRow& row) {
  return row.enabled.value_or(false);
}

// Where in the header list the rows the user wrote end: the editor's assembly puts them first,
// and the runner's own additions follow them.
std::size_t userHeaderCount(const model::RequestSpec& resolved) {
  // The rows left out here must be the ones the assembly leaves out, or prepareRunRequest inserts
  // its headers at the wrong place. With effective authentication, the rows Accept, a switched-off
  // X-Test and a hand-written Authorization count as 1.
  const bool authEffective = isAuthEffective(resolved.auth);
  std::size_t count = 0;
  for (const auto& row : resolved.headers) {
    if (!explicitlyOn(row) || row.key.empty()) continue;
    if (authEffective && isManualAuthorizationRow(row)) continue;
    ++count;
  }
  return count;
}

// A status-0 reply carries its reason as `error` in a JSON body.
std::optional<std::string> failureText(const model::ResponseRecord& response) {
  if (response.metadata.status != 0) return std::nullopt;
  // With exceptions turned off, a body that is not JSON parses to a discarded value, which is no
  // object, so it ends in "No response" like an empty body does.
  const Json body = Json::parse(response.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return body["error"].get<std::string>();
  }
  return std::string("No response");
}

Json timeJson(const std::optional<std::int64_t>& ms) {
  if (!ms) return nullptr;
  return platform::formatIsoTime(
      std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms)));
}

// Keeps the key in the output with a JSON null when the value is absent, so readers find the same
// keys in every result.
template <typename T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Walks the tree depth first and descends into every folder, selected or not, because the
// selection is compared with request ids alone. No selection takes every request, an empty one
// takes none, and the order of the ids in it has no influence. The collected pointers refer into
// `items`, which must outlive them unchanged.
void collectRequests(const std::vector<model::TreeItem>& items,
                     const std::optional<std::vector<std::string>>& selected,
                     std::vector<const model::SavedRequest*>& out) {
  for (const auto& item : items) {
    if (const auto* folder = std::get_if<model::Folder>(&item)) {
      collectRequests(folder->items, selected, out);
      continue;
    }
    const auto& saved = std::get<model::SavedRequest>(item);
    if (selected && std::find(selected->begin(), selected->end(), saved.id) == selected->end()) {
      continue;
    }
    out.push_back(&saved);
  }
}

// A skipped request was never started, so its times and duration are left unset.
RequestResult skippedResult(const model::SavedRequest& saved) {
  RequestResult result;
  result.requestId = saved.id;
  result.requestName = saved.name;
  result.status = ResultStatus::Skipped;
  return result;
}

std::string methodOf(const model::RequestSpec& request) {
  return request.method.empty() ? std::string("GET") : platform::toUpperAscii(request.method);
}

RequestResult startedResult(const model::SavedRequest& saved, std::int64_t now) {
  RequestResult result;
  result.requestId = saved.id;
  result.requestName = saved.name;
  result.method = methodOf(saved.request);
  result.startTime = now;
  return result;
}

// Started at 100 and failed at 130 gives a duration of 30; without a start time the duration is 0.
RequestResult failedResult(RequestResult result, std::string message, std::int64_t now) {
  result.status = ResultStatus::Failed;
  result.error = std::move(message);
  result.endTime = now;
  result.duration = now - result.startTime.value_or(now);
  return result;
}

}  // namespace

// The flag is set before the callback runs, so the callback already sees the run as cancelled.
// Moving the callback out, together with the early return, makes it run at most once.
void RunCancellation::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  if (auto callback = std::move(callback_)) callback();
}

// There is a single slot: a new callback replaces the previous one, and nullptr clears it.
// Registering after cancel() does not fire the callback, so the run loops also have to ask
// cancelled() themselves.
void RunCancellation::onCancel(std::function<void()> callback) {
  callback_ = std::move(callback);
}

std::string statusName(ResultStatus status) {
  switch (status) {
    case ResultStatus::Running:
      return "running";
    case ResultStatus::Success:
      return "success";
    case ResultStatus::Failed:
      return "failed";
    case ResultStatus::Skipped:
      return "skipped";
  }
  // Reached only by a value outside the enumerators; leaving out a `default` lets compilers warn
  // when a new one is not handled.
  return "failed";
}

std::string statusName(RunStatus status) {
  switch (status) {
    case RunStatus::Running:
      return "running";
    case RunStatus::Completed:
      return "completed";
    case RunStatus::Failed:
      return "failed";
    case RunStatus::Stopped:
      return "stopped";
  }
  return "failed";
}

Json toJson(const RequestResult& result) {
  Json out = Json::object();
  out["requestId"] = result.requestId;
  out["requestName"] = result.requestName;
  out["status"] = statusName(result.status);
  out["startTime"] = timeJson(result.startTime);
  out["endTime"] = timeJson(result.endTime);
  out["duration"] = orNull(result.duration);
  if (result.response) {
    // Pairs that each begin with a string make the JSON library build an object here, not an
    // array.
    out["response"] = Json{{"body", result.response->body},
                           {"metadata", Json(result.response->metadata)},
                           {"status", result.response->metadata.status}};
  } else {
    out["response"] = nullptr;
  }
  out["error"] = orNull(result.error);
  return out;
}

Json toJson(const RunSummary& summary) {
  return toJson(summary, 0);
}

// `resultsFrom` trims only the `results` array, while the counters still cover the whole run. With
// 5 results and `resultsFrom` 3, the entries at index 3 and 4 are written; a value at or past the
// end gives an empty array.
Json toJson(const RunSummary& summary, std::size_t resultsFrom) {
  Json out = Json::object();
  out["collectionId"] = summary.collectionId;
  out["collectionName"] = summary.collectionName;
  out["status"] = statusName(summary.status);
  out["totalRequests"] = summary.totalRequests;
  out["completedRequests"] = summary.completedRequests;
  out["failedRequests"] = summary.failedRequests;
  out["skippedRequests"] = summary.skippedRequests;
  Json results = Json::array();
  for (std::size_t i = resultsFrom; i < summary.results.size(); ++i) {
    results.push_back(toJson(summary.results[i]));
  }
  out["results"] = std::move(results);
  out["startTime"] = timeJson(summary.startTime);
  out["endTime"] = timeJson(summary.endTime);
  out["totalDuration"] = orNull(summary.totalDuration);
  out["environment"] = summary.environment ? Json(*summary.environment) : Json(nullptr);
  out["environmentName"] = orNull(summary.environmentName);
  out["iteration"] = summary.iteration;
  return out;
}

std::vector<const model::SavedRequest*> runOrder(
    const std::vector<model::TreeItem>& items,
    const std::optional<std::vector<std::string>>& selected) {
  std::vector<const model::SavedRequest*> out;
  collectRequests(items, selected, out);
  return out;
}

// Depth first, with a folder tested before its contents: a match nested in an earlier folder wins
// over a later one at the top level. The pointer refers into `items`.
const model::Folder* findFolderByName(const std::vector<model::TreeItem>& items,
                                      const std::string& name) {
  for (const auto& item : items) {
    const auto* folder = std::get_if<model::Folder>(&item);
    if (folder == nullptr) continue;
    if (folder->name == name) return folder;
    if (const auto* inner = findFolderByName(folder->items, name)) return inner;
  }
  return nullptr;
}

Result<transport::SendRequestOptions> prepareRunRequest(const model::RequestSpec& request,
                                                        const VariableScope& scope,
                                                        std::int64_t timeoutMs, bool validateSsl) {
  using Failure = Result<transport::SendRequestOptions>;
  auto resolvedOrError = resolveRequestVariablesValidated(request, scope);
  if (!resolvedOrError) return resolvedOrError.error();
  model::RequestSpec resolved = std::move(resolvedOrError).value();
  // Checked before the parameters are applied and anything is assembled, so a gap in the path
  // fails the request without sending it.
  if (const auto missing = findMissingPathParams(resolved.url, request.pathParams);
      !missing.empty()) {
    return Failure::failure(missingPathParamsMessage(missing), "MISSING_PATH_PARAMS");
  }
  resolved.url = applyPathParams(resolved.url, request.pathParams);

  // A URL-encoded row goes out only when switched on explicitly, so the shared assembly gets the
  // rows already sifted.
  const bool urlEncoded = resolved.bodyType == "x-www-form-urlencoded";
  if (urlEncoded) {
    std::erase_if(resolved.body.urlencoded,
                  [](const model::KeyValueRow& row) { return !explicitlyOn(row); });
  }
  // Dropping the request's own settings and passing default ones keeps saved and global settings
  // out of the assembly; the runner fills in its own values at the end.
  model::RequestSpec withoutSettings = request;
  withoutSettings.settings.reset();
  auto assembled = assembleRequest(resolved, withoutSettings, model::RequestSettings{});
  if (!assembled) {
    if (assembled.error().code == "INVALID_HEADER") {
      return Failure::failure("Security Error: " + assembled.message(), "INVALID_HEADER");
    }
    return assembled.error();
  }
  transport::SendRequestOptions options = std::move(assembled).value();
  // The runner keeps the query typed into the URL; the rows are appended after it.
  options.url = resolved.url;
  // Has to be a signed offset for the iterator arithmetic below. It marks the end of the user's
  // rows and moves on with an insertion, so Content-Type comes before a Basic header added after
  // it.
  auto userEnd = static_cast<std::ptrdiff_t>(userHeaderCount(resolved));
  if (urlEncoded) {
    options.headers.insert(options.headers.begin() + userEnd,
                           {"Content-Type", "application/x-www-form-urlencoded"});
    ++userEnd;
  }
  // A Basic record is sent as it is, even with an empty user name or password, which the
  // editor's assembly leaves out.
  const model::AuthConfig& auth = resolved.auth;
  // The isAuthEffective test prevents a second header: where it holds, the assembly has already
  // added one. User "user" with an empty password is sent as the encoding of "user:".
  if (auth.type == "basic" && auth.basicAuthModeOrDefault() != "encoded" && auth.basicAuth &&
      !isAuthEffective(auth)) {
    options.headers.insert(
        options.headers.begin() + userEnd,
        {"Authorization", "Basic " + platform::base64Encode(auth.basicAuth->username + ":" +
                                                            auth.basicAuth->password)});
  }
  options.timeoutMs = timeoutMs;
  options.followRedirects = true;
  options.maxRedirects = 10;
  options.autoEncodeUrl.reset();
  options.validateSsl = validateSsl;
  return options;
}

// The state of one pass over the collection, shared by the callbacks of its requests and timers.
// `order` points into the collection inside `config`, so the two must stay together for as long as
// the pass lives.
struct CollectionRunner::Iteration {
  std::shared_ptr<const RunConfig> config;
  std::vector<const model::SavedRequest*> order;
  RunSummary summary;
  Progress progress;
  IterationDone done;
  std::size_t next = 0;  // the next request of `order` to take up
  bool finished = false;
  // Sequential runs: the pause after a request.
  bool waiting = false;
  store::TimerHandle delay;
  // Parallel runs: what is in flight, and what waits for a free slot of its host.
  int inFlight = 0;
  // Equals the number of entries in all queues of `blocked`, so both have to change together.
  int waitingForHost = 0;
  // Sends in flight per host. An entry is removed when it falls to 0, so a missing host means
  // none.
  std::map<std::string, int, std::less<>> perHost;
  std::map<std::string, std::deque<ReadySend>, std::less<>> blocked;
  // Set while pumpParallel is in its loop, so that a nested call returns at once.
  bool pumping = false;

  [[nodiscard]] bool cancelled() const {
    return config->cancellation && config->cancellation->cancelled();
  }
  [[nodiscard]] const model::Environment* environment() const {
    return config->environment ? &*config->environment : nullptr;
  }
};

CollectionRunner::CollectionRunner(store::Store& store, store::Executor& executor,
                                   SendFunction send, RunnerOptions options)
    : store_(store),
      executor_(executor),
      send_(std::move(send)),
      nowMs_(store::orSystemClock(std::move(options.nowMs))) {}

// Callbacks may still be pending in the executor or the transport; they test this flag before
// touching the runner.
CollectionRunner::~CollectionRunner() {
  *alive_ = false;
}

// When preparation fails, `done` is called before this method returns; otherwise it is called from
// the reply. Callers must cope with both.
void CollectionRunner::runSingleRequest(const model::SavedRequest& saved,
                                        const model::Environment* environment,
                                        const SecretValues& secrets, ResultDone done,
                                        std::int64_t timeoutMs, bool validateSsl) {
  RequestResult result = startedResult(saved, now());
  try {
    const VariableScope scope{environment, &secrets};
    auto prepared = prepareRunRequest(saved.request, scope, timeoutMs, validateSsl);
    if (!prepared) return done(failedResult(std::move(result), prepared.message(), now()));
    sendPrepared(std::move(prepared).value(), std::move(result), std::move(done));
  } catch (const std::exception&) {
    done(failedResult(std::move(result), kUnknownError, now()));
  }
}

void CollectionRunner::sendPrepared(transport::SendRequestOptions options, RequestResult started,
                                    ResultDone done) {
  std::weak_ptr<bool> alive = alive_;
  sendWithCookies(
      store_, executor_, send_, std::move(options),
      [this, alive, result = std::move(started),
       done = std::move(done)](model::ResponseRecord response) mutable {
        const auto runner = alive.lock();
        // Once the runner is gone the reply is dropped and `done` is not called.
        if (!runner || !*runner) return;
        result.endTime = now();
        result.duration = *result.endTime - result.startTime.value_or(*result.endTime);
        const auto status = response.metadata.status;
        // Only 200 to 299 counts as success. A 404 is therefore Failed but has no error text,
        // since failureText speaks only for status 0.
        result.status =
            status >= 200 && status <= 299 ? ResultStatus::Success : ResultStatus::Failed;
        // Has to read the response before the next line moves it away.
        result.error = failureText(response);
        result.response = std::move(response);
        done(std::move(result));
      },
      nowMs_);
}

void CollectionRunner::runCollectionOnce(const RunConfig& config, int iteration, Progress progress,
                                         IterationDone done) {
  auto run = std::make_shared<Iteration>();
  // The copy is made first because `order` will point into its collection; the caller's config may
  // then go away while requests are pending.
  run->config = std::make_shared<const RunConfig>(config);
  run->order = runOrder(run->config->collection.items, run->config->selectedRequests);
  run->progress = std::move(progress);
  run->done = std::move(done);
  RunSummary& summary = run->summary;
  summary.collectionId = run->config->collection.id;
  summary.collectionName = run->config->collection.name;
  summary.environment = run->config->environment;
  if (run->config->environment) summary.environmentName = run->config->environment->name;
  summary.iteration = iteration;
  summary.totalRequests = static_cast<int>(run->order.size());
  // With nothing to run, `done` is called straight from here, with no start or end time and
  // without touching the cancellation.
  if (run->order.empty()) {
    summary.status = RunStatus::Completed;
    run->finished = true;
    auto finished = std::move(run->done);
    finished(std::move(summary));
    return;
  }
  summary.startTime = now();

  if (run->config->cancellation) {
    // The callback holds the run weakly, since a strong pointer would form a cycle: run, config,
    // cancellation, callback, run.
    std::weak_ptr<Iteration> weak = run;
    std::weak_ptr<bool> alive = alive_;
    run->config->cancellation->onCancel([this, weak, alive] {
      // A pause ends at once; the loop then skips what is left.
      const auto current = weak.lock();
      const auto runner = alive.lock();
      if (!current || !runner || !*runner || !current->waiting) return;
      // Clearing the flag before posting ensures that only one of the timer and this callback
      // resumes the loop. Parallel runs never set it, so for them the callback does nothing.
      current->waiting = false;
      current->delay.cancel();
      executor_.post([this, current, alive] {
        if (const auto r = alive.lock(); r && *r) sendNext(current);
      });
    });
  }
  if (run->config->runInParallel) {
    pumpParallel(run);
  } else {
    sendNext(run);
  }
}

// Takes up the next request, or records the rest as skipped in one go when the run is cancelled or
// has failed with `stopOnError`. It returns after starting one send, and startSend's callback
// calls it again, so at most one request is in flight. Skipped requests go into the results
// directly, without a progress call.
void CollectionRunner::sendNext(const std::shared_ptr<Iteration>& run) {
  while (run->next < run->order.size()) {
    const std::size_t index = run->next++;
    const model::SavedRequest& saved = *run->order[index];
    if (run->cancelled()) {
      run->summary.results.push_back(skippedResult(saved));
      ++run->summary.skippedRequests;
      run->summary.status = RunStatus::Stopped;
      continue;
    }
    if (run->config->stopOnError && run->summary.failedRequests > 0) {
      run->summary.results.push_back(skippedResult(saved));
      ++run->summary.skippedRequests;
      continue;
    }
    startSend(run, index);
    return;
  }
  finishIteration(run);
}

void CollectionRunner::startSend(const std::shared_ptr<Iteration>& run, std::size_t index) {
  const RunConfig& config = *run->config;
  std::weak_ptr<bool> alive = alive_;
  runSingleRequest(
      *run->order[index], run->environment(), config.secrets,
      [this, run, alive](RequestResult result) {
        finishResult(run, std::move(result));
        // `next` already points past the request just finished, so there is no pause after the
        // last one.
        const bool more = run->next < run->order.size();
        const std::int64_t delay = run->config->delayMs;
        if (delay > 0 && more && !run->cancelled()) {
          run->waiting = true;
          run->delay = executor_.postDelayed(std::chrono::milliseconds(delay), [this, run, alive] {
            const auto runner = alive.lock();
            // `waiting` is false when a cancellation has already taken over, and then the timer
            // must not resume the loop too.
            if (!runner || !*runner || !run->waiting) return;
            run->waiting = false;
            sendNext(run);
          });
          return;
        }
        // Posted rather than called, so a run of requests that fail before sending does not
        // nest one call per request.
        executor_.post([this, run, alive] {
          if (const auto runner = alive.lock(); runner && *runner) sendNext(run);
        });
      },
      config.requestTimeoutMs, config.validateSsl);
}

void CollectionRunner::pumpParallel(const std::shared_ptr<Iteration>& run) {
  if (run->pumping) return;
  run->pumping = true;
  const RunConfig& config = *run->config;
  // Limits below 1 are raised to 1, as with 0 the loop would never send anything.
  const int total = std::max(1, config.concurrency.total);
  const int perHost = std::max(1, config.concurrency.perHost);
  // Requests that wait for their host are assembled ahead, but no more of them than may be in
  // flight, so a run of thousands to one host does not hold thousands of assembled requests.
  while (run->next < run->order.size() && run->inFlight < total && run->waitingForHost < total) {
    const std::size_t index = run->next++;
    const model::SavedRequest& saved = *run->order[index];
    if (run->cancelled()) {
      finishResult(run, skippedResult(saved));
      continue;
    }
    // Created before preparation so that a request failing there still has a start time; launch
    // sets it anew.
    ReadySend ready{index, {}, {}, startedResult(saved, now())};
    try {
      const VariableScope scope{run->environment(), &config.secrets};
      auto prepared =
          prepareRunRequest(saved.request, scope, config.requestTimeoutMs, config.validateSsl);
      if (!prepared) {
        finishResult(run, failedResult(std::move(ready.result), prepared.message(), now()));
        continue;
      }
      ready.options = std::move(prepared).value();
    } catch (const std::exception&) {
      finishResult(run, failedResult(std::move(ready.result), kUnknownError, now()));
      continue;
    }
    // This host is the key for both `perHost` and `blocked`. With `total` 4, `perHost` 2 and ten
    // requests to one host still unanswered, two are in flight, four wait assembled, and the loop
    // stops with four untouched.
    ready.host = cookieHost(ready.options.url);
    if (const auto busy = run->perHost.find(ready.host);
        busy != run->perHost.end() && busy->second >= perHost) {
      run->blocked[ready.host].push_back(std::move(ready));
      ++run->waitingForHost;
      continue;
    }
    launch(run, std::move(ready));
  }
  // Cleared before the completion check, because finishIteration calls out to code that may start
  // further work. The check counts results, so requests in flight or waiting for a host hold the
  // end back.
  run->pumping = false;
  if (run->summary.results.size() == run->order.size()) finishIteration(run);
}

void CollectionRunner::launch(const std::shared_ptr<Iteration>& run, ReadySend ready) {
  if (run->cancelled()) {
    finishResult(run, skippedResult(*run->order[ready.index]));
    return;
  }
  // Counted before sending, so a reply that arrives during the call finds its slot already taken.
  ++run->inFlight;
  ++run->perHost[ready.host];
  // Restarts the clock, so time spent waiting for a host is not counted in the duration.
  ready.result.startTime = now();
  sendPrepared(std::move(ready.options), std::move(ready.result),
               [this, run, host = ready.host](RequestResult result) {
                 --run->inFlight;
                 if (--run->perHost[host] == 0) run->perHost.erase(host);
                 finishResult(run, std::move(result));
                 // The freed slot goes first to a request that waits for this very host.
                 if (auto it = run->blocked.find(host); it != run->blocked.end()) {
                   ReadySend waiting = std::move(it->second.front());
                   it->second.pop_front();
                   // The empty queue is removed before launch is called, as launch can change
                   // `blocked`. No empty queue stays behind, which is why front() above is valid.
                   if (it->second.empty()) run->blocked.erase(it);
                   --run->waitingForHost;
                   launch(run, std::move(waiting));
                 }
                 pumpParallel(run);
               });
}

// Counts the result by status, stores it and reports progress. Parallel runs thus list results in
// the order they finish, not in tree order. Skipped results cause no progress call.
void CollectionRunner::finishResult(const std::shared_ptr<Iteration>& run, RequestResult result) {
  RunSummary& summary = run->summary;
  switch (result.status) {
    case ResultStatus::Success:
      ++summary.completedRequests;
      break;
    case ResultStatus::Skipped:
      ++summary.skippedRequests;
      break;
    default:
      ++summary.failedRequests;
      break;
  }
  const bool skipped = result.status == ResultStatus::Skipped;
  // Emptied before the result is stored, so neither the progress callback nor the history sees the
  // body; status and metadata remain.
  if (!run->config->keepResponseBodies && result.response) result.response->body = std::string();
  summary.results.push_back(std::move(result));
  if (!skipped && run->progress) run->progress(summary);
}

void CollectionRunner::finishIteration(const std::shared_ptr<Iteration>& run) {
  if (run->finished) return;
  run->finished = true;
  // Must happen before `done`, which may start the next iteration at once: clearing later would
  // remove the callback that iteration has registered.
  if (run->config->cancellation) run->config->cancellation->onCancel(nullptr);
  RunSummary& summary = run->summary;
  summary.endTime = now();
  summary.totalDuration = *summary.endTime - summary.startTime.value_or(*summary.endTime);
  // Cancellation outranks failures, and it counts even if it came while the last request was in
  // flight.
  if (run->cancelled()) {
    summary.status = RunStatus::Stopped;
  } else if (summary.failedRequests > 0) {
    summary.status = RunStatus::Failed;
  } else {
    summary.status = RunStatus::Completed;
  }
  if (run->config->recordHistory) {
    for (const auto& result : summary.results) {
      for (const auto* saved : run->order) {
        if (saved->id == result.requestId) {
          record(*run->config, *saved, result);
          break;
        }
      }
    }
  }
  // Moved out first, so the run no longer holds the callback and whatever it captured while it
  // executes.
  auto done = std::move(run->done);
  done(std::move(summary));
}

void CollectionRunner::record(const RunConfig& config, const model::SavedRequest& saved,
                              const RequestResult& result) {
  const model::Environment* environment = config.environment ? &*config.environment : nullptr;
  // Built from the saved request, in which the variables are not yet filled in, not from the
  // options that were sent.
  const secrets::GuardRequest form = templateGuardRequest(saved.request);
  const HistoryTiming timing{result.startTime.value_or(now()), result.duration.value_or(0)};
  model::HistoryEntry entry =
      result.response
          ? historyEntryFor(form, methodOf(saved.request), environment, *result.response, timing)
          : failedHistoryEntry(form, methodOf(saved.request), environment,
                               result.error.value_or(std::string()), timing);
  std::string suffix = model::newId();
  // Without the dashes, the nine characters taken below all come from the id proper. Request "r1"
  // at time 1000 gives "r1-1000-" followed by them.
  std::erase(suffix, '-');
  entry.id = saved.id + "-" + std::to_string(now()) + "-" + suffix.substr(0, 9);
  // Status 0 means that no reply came, so the entry is stored without a status and `error` carries
  // the reason.
  if (entry.status && *entry.status == 0) entry.status.reset();
  entry.error = result.error;
  entry.tags = std::vector<std::string>{"collection:" + config.collection.name};
  recordHistoryEntry(store_, entry);
}

// What outlasts a single iteration; the callback of the running iteration keeps it alive.
struct CollectionRunner::RunLoop {
  RunConfig config;
  Progress progress;
  RunDone done;
  std::vector<RunSummary> summaries;
};

void CollectionRunner::runCollection(const RunConfig& config, Progress progress, RunDone done) {
  nextIteration(
      std::make_shared<RunLoop>(RunLoop{config, std::move(progress), std::move(done), {}}));
}

void CollectionRunner::nextIteration(const std::shared_ptr<RunLoop>& loop) {
  // Derived from the summaries gathered so far, so numbering starts at 1 and needs no counter of
  // its own.
  const int iteration = static_cast<int>(loop->summaries.size()) + 1;
  std::weak_ptr<bool> alive = alive_;
  runCollectionOnce(
      loop->config, iteration, loop->progress, [this, loop, alive](RunSummary summary) {
        // Both flags are read before the summary is moved into the list.
        const bool failed = summary.status == RunStatus::Failed;
        // Once stopped, further iterations would only skip every request.
        const bool stopped = summary.status == RunStatus::Stopped;
        loop->summaries.push_back(std::move(summary));
        const auto runner = alive.lock();
        // The finished summary is already in the list: with 3 iterations, the first leaves 1 < 3
        // and goes on, the third 3 < 3 and ends. A setting of 0 or less still runs once.
        const bool more =
            static_cast<int>(loop->summaries.size()) < std::max(1, loop->config.iterations);
        if (runner && *runner && more && !stopped && !(failed && loop->config.stopOnError)) {
          nextIteration(loop);
          return;
        }
        // If the runner is destroyed inside the callback chain, the summaries gathered so far are
        // still delivered, since this step uses only `loop`.
        auto finished = std::move(loop->done);
        finished(std::move(loop->summaries));
      });
}

}  // namespace vorlent::engine

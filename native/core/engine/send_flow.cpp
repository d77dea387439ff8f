/*
 * Takes the request being edited through one send: guards, variable and path resolution, assembly,
 * transport, history and the completion callback. A refusal by the early guards leaves the send
 * state untouched, while later refusals have to undo it first. Once a request is handed to the
 * transport, its reply arrives in a callback that records it and finishes the send. Exceptions on
 * either side of that handover end in one failure path, which also records history. Each send has
 * its own shared state, so a cancelled or overtaken send can still complete on its own terms.
 */
#include "engine/send_flow.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "engine/assembly.h"
#include "engine/history_recording.h"
#include "engine/path_params.h"
#include "store/environment_slice.h"
#include "store/request_slice.h"
#include "store/secret_runtime_slice.h"
#include "store/ui_slice.h"

namespace vorlent::engine {

// One send's state, shared by the flow and the reply callback, so it survives when cancelling
// clears the flow's own pointer.
struct SendFlow::Running {
  transport::AbortHandle handle;
  bool cancelled = false;
  bool autoSend = false;
  std::int64_t startedAt = 0;
  model::RequestSpec request;      // as edited, with the normalised URL
  std::string environmentId;       // the active one when the send started; "" for none
  secrets::GuardRequest recorded;  // what history keeps of it
  Completion done;
};

namespace {

const model::Environment* activeEnvironment(const store::Store& store) {
  const auto& state = store.get<store::EnvironmentSlice>().state();
  if (!state.activeEnvironmentId) return nullptr;
  return store::findEnvironment(state, *state.activeEnvironmentId);
}

const model::Environment* environmentById(const store::Store& store, const std::string& id) {
  // An empty id means no environment was active at the start, so nothing is looked up.
  if (id.empty()) return nullptr;
  return store::findEnvironment(store.get<store::EnvironmentSlice>().state(), id);
}

// What the duplicate guard compares: the method and the enabled rows as stored.
store::Json fingerprintOf(const model::RequestSpec& request) {
  store::Json headers = store::Json::array();
  for (const auto& row : request.headers) {
    if (row.isEnabled()) headers.push_back(row);
  }
  store::Json params = store::Json::array();
  for (const auto& row : request.params) {
    if (row.isEnabled()) params.push_back(row);
  }
  return store::Json{{"method", request.method}, {"headers", headers}, {"params", params}};
}

SendOutcome refusal(std::string message) {
  SendOutcome out;
  out.outcome = "refused";
  out.message = std::move(message);
  return out;
}

}  // namespace

// The response key is present in every case, null when there is none, whereas the entry id and
// message appear only when set. The unresolved list and environment name belong to
// missingVariables alone.
store::Json toJson(const SendOutcome& outcome) {
  store::Json out = store::Json::object();
  out["outcome"] = outcome.outcome;
  out["response"] = outcome.response ? store::Json(*outcome.response) : store::Json(nullptr);
  if (outcome.entryId) out["entryId"] = *outcome.entryId;
  if (outcome.outcome == "missingVariables") {
    store::Json list = store::Json::array();
    for (const auto& item : outcome.unresolved) {
      list.push_back({{"variable", item.variable}, {"location", item.location}});
    }
    out["unresolved"] = std::move(list);
    out["environmentName"] =
        outcome.environmentName ? store::Json(*outcome.environmentName) : store::Json(nullptr);
  }
  if (outcome.message) out["message"] = *outcome.message;
  return out;
}

// The limiter's initialiser reads the clock member, so that member has to be declared ahead of the
// limiter in the class.
SendFlow::SendFlow(store::Store& store, store::Executor& executor, SendFunction send,
                   Notifier notify, SendFlowConfig config)
    : store_(store),
      executor_(executor),
      send_(std::move(send)),
      notify_(std::move(notify)),
      profile_(config.profile),
      nowMs_(store::orSystemClock(std::move(config.nowMs))),
      log_(std::move(config.log)),
      rateLimiter_(nowMs_) {
  if (!log_) {
    log_ = [](std::string_view line) {
      // A string_view need not end in a null character, so the length is passed along.
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
  }
  rateLimiter_.startCleanupTimer(executor_);
}

// Replies still on their way check this flag and return without touching the flow; their
// completions are not called.
SendFlow::~SendFlow() {
  *alive_ = false;
}

void SendFlow::sendCurrentRequest(SendRequestFlags flags, Completion done) {
  // A copy, so edits made while the reply is awaited do not alter what is sent or recorded.
  model::RequestSpec request = store_.get<store::RequestSlice>().state();
  const auto refuse = [&](const std::string& level, std::string message) {
    notify_(level, message, std::nullopt);
    done(refusal(std::move(message)));
  };

  // 1-3: guards that run before the send state is entered.
  if (request.url.empty()) return refuse("error", "Please enter a URL");
  const auto checked = transport::validateUrl(request.url, profile_);
  if (!checked.valid) return refuse("error", "Security Error: " + checked.error);
  if (checked.normalizedUrl != request.url) {
    store_.dispatch(store::Action("request/setUrl", checked.normalizedUrl));
    // The dispatch updates the store but not the local copy, so both are set.
    request.url = checked.normalizedUrl;
  }
  // Asked after normalisation, so spellings that normalise to the same URL reach the limiter as
  // one.
  const auto decision = rateLimiter_.checkLimit(request.url, fingerprintOf(request));
  if (!decision.allowed) {
    if (decision.isDuplicate) {
      return refuse("info", decision.warning.value_or("Duplicate request prevented"));
    }
    return refuse("warning", decision.warning.value_or(
                                 "Too many requests. Please wait " +
                                 std::to_string(decision.retryAfter.value_or(0)) + " seconds."));
  }

  // 4: the send state.
  auto running = std::make_shared<Running>();
  running->autoSend = flags.autoSend;
  running->startedAt = now();
  // The refuse helper refers to this same callback, so it must not be used from here on.
  running->done = std::move(done);
  current_ = running;
  loading_ = true;

  const model::Environment* environment = activeEnvironment(store_);
  // The id is kept, not the pointer, because the environments may change before the reply comes.
  if (environment != nullptr) running->environmentId = environment->id;
  running->request = request;

  // Ends a send that never reached the transport, without a history entry. The send state is
  // cleared before the completion runs, so that the completion may start another send.
  const auto stopBeforeSending = [&](SendOutcome outcome) {
    if (current_ == running) current_.reset();
    loading_ = false;
    auto finished = std::move(running->done);
    finished(std::move(outcome));
  };

  // 5: placeholders nothing defines keep the request here; nothing is recorded.
  auto unresolved = findUnresolvedVariables(request, environment);
  // Checked before substitution, while the placeholders are still in the request. The caller gets
  // the list in the outcome and no notice is shown here.
  if (!unresolved.empty()) {
    SendOutcome out;
    out.outcome = "missingVariables";
    out.unresolved = std::move(unresolved);
    if (environment != nullptr) out.environmentName = environment->name;
    return stopBeforeSending(std::move(out));
  }

  try {
    // 6-9: resolve, fill the path, check again, assemble.
    const SecretValues secrets = secretValuesFrom(store_.get<store::SecretRuntimeSlice>().state());
    const VariableScope scope{environment, &secrets};
    model::RequestSpec resolved = resolveRequestVariables(request, scope);
    // Looks at the URL after substitution, so path placeholders that came in through a variable
    // count too.
    const auto missing = findMissingPathParams(resolved.url, request.pathParams);
    if (!missing.empty()) {
      const std::string message = missingPathParamsMessage(missing);
      notify_("error", message, std::nullopt);
      return stopBeforeSending(refusal(message));
    }
    resolved.url = applyPathParams(resolved.url, request.pathParams);
    // The first check saw only the template; variables and path values can have changed the URL
    // since.
    const auto finalCheck = transport::validateUrl(resolved.url, profile_);
    if (!finalCheck.valid) {
      const std::string message = "Security Error: " + finalCheck.error;
      notify_("error", message, std::nullopt);
      return stopBeforeSending(refusal(message));
    }
    const auto& global = store_.get<store::UiSlice>().state().globalRequestSettings;
    auto assembled = assembleRequest(resolved, request, global);
    if (!assembled) {
      // A bad header is refused like a bad URL, with no history entry. Other assembly errors count
      // as failed sends, which are logged and recorded.
      if (assembled.error().code != "INVALID_HEADER") return fail(running, assembled.message());
      const std::string message = "Security Error: " + assembled.message();
      notify_("error", message, std::nullopt);
      return stopBeforeSending(refusal(message));
    }
    // Prepared now, from the request, variables and settings as they are at sending, because they
    // may differ when the reply arrives.
    running->recorded = recordedGuardRequest(request, scope, global);

    // 10-11: off it goes, through the cookie jar.
    if (environment != nullptr) {
      notify_("info", "Using environment: " + environment->name, std::nullopt);
    }
    // The callback can outlive the flow, so it holds a weak pointer and tests it before using this
    // object. The flag inside covers the time when destruction has begun but the pointer still
    // locks.
    std::weak_ptr<bool> alive = alive_;
    running->handle = sendWithCookies(
        store_, executor_, send_, std::move(assembled).value(),
        [this, alive, running](model::ResponseRecord response) {
          const auto flow = alive.lock();
          if (!flow || !*flow) return;
          onReply(running, std::move(response));
        },
        nowMs_);
  } catch (const std::exception& error) {
    fail(running, error.what());
  }
}

void SendFlow::onReply(const std::shared_ptr<Running>& running, model::ResponseRecord response) {
  try {
    // 12-13: history, the body cache, the panel.
    const model::Environment* environment = environmentById(store_, running->environmentId);
    // With a start at 1000 and a reply at 1350, the elapsed part is 350.
    const HistoryTiming timing{running->startedAt, now() - running->startedAt};
    // Must come before the response is moved into the outcome below.
    auto entry =
        historyEntryFor(running->recorded, running->request.method, environment, response, timing);
    recordHistoryEntry(store_, entry);
    SendOutcome out;
    // A cancelled send whose reply still arrives is recorded too; only the outcome differs.
    out.outcome = running->cancelled ? "cancelled" : "sent";
    out.response = std::move(response);
    out.entryId = entry.id;
    if (running->autoSend && !running->cancelled) {
      notify_("success", "You just called a real API! Explore the response below.", 5);
    }
    finish(running, std::move(out));
  } catch (const std::exception& error) {
    fail(running, error.what());
  }
}

void SendFlow::fail(const std::shared_ptr<Running>& running, const std::string& message) {
  // 14: the failure is recorded from the template alone, so no resolved value is kept.
  log_("Request failed: " + message);
  notify_("error", "Request failed: " + message, std::nullopt);
  SendOutcome out;
  out.outcome = "failed";
  out.message = "Request failed: " + message;
  // Recording may throw as well. That is only logged, so the completion still runs, just without
  // an entry id.
  try {
    const model::Environment* environment =
        activeEnvironment(store_);  // looked up again: it may have changed meanwhile
    const HistoryTiming timing{running->startedAt, now() - running->startedAt};
    auto entry = failedHistoryEntry(templateGuardRequest(running->request), running->request.method,
                                    environment, message, timing);
    recordHistoryEntry(store_, entry);
    out.entryId = entry.id;
  } catch (const std::exception& error) {
    log_(std::string("Request failed: ") + error.what());
  }
  finish(running, std::move(out));
}

void SendFlow::finish(const std::shared_ptr<Running>& running, SendOutcome outcome) {
  // 15: the first send to finish ends the send state.
  loading_ = false;
  // A later send may have taken this place, and its pointer must stay.
  if (current_ == running) current_.reset();
  if (!running->done) return;
  auto done = std::move(running->done);
  // Cleared before the call, so the completion runs once at most. If it throws inside onReply,
  // fail leads back here and returns at the check above.
  running->done = nullptr;
  done(std::move(outcome));
}

void SendFlow::cancelCurrentRequest() {
  if (!current_) return;
  const auto running = std::move(current_);
  current_.reset();
  // Set before the abort, so a reply delivered during it is already reported as cancelled. The
  // completion is not called here but when the reply or failure comes in.
  running->cancelled = true;
  running->handle.abort();
  loading_ = false;
  notify_("info", "Request cancelled", std::nullopt);
}

}  // namespace vorlent::engine

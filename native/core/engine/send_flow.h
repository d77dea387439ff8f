#pragma once

// The request panel's Send: guards, resolution, assembly, the send through the cookie jar,
// history and the body cache, and a short notification for each outcome. Runs on the store
// thread; the transport's reply is posted back to it before anything is recorded.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cookies.h"
#include "engine/rate_limiter.h"
#include "engine/variables.h"
#include "model/response.h"
#include "store/executor.h"
#include "store/slice_clock.h"
#include "store/store.h"
#include "transport/url_guard.h"

namespace vorlent::engine {

// "info", "success", "warning" or "error"; a duration in seconds when not the default.
using Notifier = std::function<void(const std::string& level, const std::string& message,
                                    std::optional<int> durationSeconds)>;

struct SendRequestFlags {
  bool autoSend = false;  // asked for by the auto-send event rather than by the user
};

struct SendOutcome {
  // "sent" (also for a status-0 reply), "failed", "refused", "missingVariables", "cancelled".
  std::string outcome;
  std::optional<model::ResponseRecord> response;
  std::optional<std::string> entryId;
  std::vector<UnresolvedVariable> unresolved;  // for "missingVariables"
  std::optional<std::string> environmentName;  // for "missingVariables": none when none active
  std::optional<std::string> message;          // the refusal or failure text shown
};

// {outcome, response (null when none), entryId?, unresolved?, environmentName?, message?}.
store::Json toJson(const SendOutcome& outcome);

struct SendFlowConfig {
  transport::Profile profile = transport::Profile::Desktop;
  store::NowMs nowMs;  // the system clock when empty
  // Console diagnostics; standard error when empty.
  std::function<void(std::string_view)> log;
};

class SendFlow {
 public:
  using Completion = std::function<void(SendOutcome)>;

  // `send` is the raw transport send; its replies may arrive on any thread.
  SendFlow(store::Store& store, store::Executor& executor, SendFunction send, Notifier notify,
           SendFlowConfig config = {});
  ~SendFlow();
  SendFlow(const SendFlow&) = delete;
  SendFlow& operator=(const SendFlow&) = delete;
  SendFlow(SendFlow&&) = delete;
  SendFlow& operator=(SendFlow&&) = delete;

  // Sends the `request` slice's request against the active environment. `done` runs exactly
  // once, on the store thread: at once for a refusal, after the reply otherwise. Sends may
  // overlap; each records its own entry and the cancel handle belongs to the newest.
  void sendCurrentRequest(SendRequestFlags flags, Completion done);

  // Aborts the newest running send, if any, and says so. Its reply still arrives and is
  // recorded; its outcome is "cancelled".
  void cancelCurrentRequest();

  // Whether the Send button shows as Cancel: set when a send starts, cleared by the first send
  // to finish or by a cancel.
  [[nodiscard]] bool loading() const { return loading_; }

  [[nodiscard]] RequestRateLimiter& rateLimiter() { return rateLimiter_; }

 private:
  struct Running;

  void finish(const std::shared_ptr<Running>& running, SendOutcome outcome);
  void fail(const std::shared_ptr<Running>& running, const std::string& message);
  void onReply(const std::shared_ptr<Running>& running, model::ResponseRecord response);
  [[nodiscard]] std::int64_t now() const { return nowMs_(); }

  store::Store& store_;
  store::Executor& executor_;
  SendFunction send_;
  Notifier notify_;
  transport::Profile profile_;
  store::NowMs nowMs_;
  std::function<void(std::string_view)> log_;
  RequestRateLimiter rateLimiter_;
  bool loading_ = false;
  std::shared_ptr<Running> current_;  // the newest running send
  // Replies that arrive after this flow is gone are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorlent::engine

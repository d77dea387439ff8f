#pragma once

// The desktop transport: every exchange runs on libcurl, driven by one multi handle on the
// transport's own I/O thread, so connections are reused across sends and the caller's thread
// never blocks on the network.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "model/json_fwd.h"
#include "model/response.h"
#include "transport/response_headers.h"
#include "transport/send_options.h"
#include "transport/url_guard.h"

namespace vorlent::transport {

namespace detail {
struct Core;
}

struct TransportConfig {
  // Web: redirects into private networks are refused.
  Profile profile = Profile::Desktop;
  HeaderFilter headerFilter;
  // Diagnostics (a form-data file that cannot be read); standard error when empty.
  std::function<void(std::string_view)> log;
  // Which request headers carry credentials, dropped when a redirect leaves the first origin.
  // The secret guard owns that rule and sits above this area, so its owner passes it in; with
  // none given, every header the user wrote stays behind on such a hop.
  CredentialHeaderRule credentialHeader;
};

// Cancels one send. Copies share the send; a default handle, or one whose send is over or
// whose transport is gone, does nothing.
class AbortHandle {
 public:
  AbortHandle() = default;
  void abort() const;

 private:
  friend class Transport;
  AbortHandle(std::weak_ptr<detail::Core> core, std::uint64_t id)
      : core_(std::move(core)), id_(id) {}

  std::weak_ptr<detail::Core> core_;
  std::uint64_t id_ = 0;
};

class Transport {
 public:
  // Called exactly once per send, on the I/O thread: post it to your own thread before touching
  // shared state. Never a failure: errors, time-outs and cancellation arrive as status-0
  // replies.
  using Done = std::function<void(model::ResponseRecord)>;

  explicit Transport(TransportConfig config = {});
  // Sends still running end with the cancellation reply before this returns.
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;
  Transport(Transport&&) = delete;
  Transport& operator=(Transport&&) = delete;

  AbortHandle send(SendRequestOptions options, Done done);
  // The options as the page sends them; options that do not read end as an error reply.
  AbortHandle sendJson(const model::ordered_json& options, Done done);
  // Waits for the reply; for the CLI and tests. Never from inside a `done` callback, which runs
  // on the thread that would have to produce the reply.
  model::ResponseRecord sendBlocking(SendRequestOptions options);

  // Runs `task` on the I/O thread once `delay` has passed; tasks due together run in the order
  // they were posted. A caller that does all its work here (a command-line run) never hands a
  // reply over to another thread, which on a loopback server costs more than the exchange.
  // Tasks still waiting when the transport goes are dropped, not run. May be called from any
  // thread, the I/O thread included.
  void post(std::function<void()> task, std::chrono::milliseconds delay = {});

  // The profile the transport was configured with, for callers that check a URL first.
  [[nodiscard]] Profile profile() const;

 private:
  std::shared_ptr<detail::Core> core_;
  std::thread thread_;
};

}  // namespace vorlent::transport

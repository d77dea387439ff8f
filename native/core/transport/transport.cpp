/*
 * Runs HTTP exchanges for many callers on one thread that drives a libcurl multi handle. Public
 * calls put exchanges, aborts, ready replies and timed tasks into queues in `Core` under its
 * mutex, then wake that thread. `run` swaps the queues out, drives libcurl and delivers the
 * replies. Callbacks run with the mutex released, so they may call `send`, `post` or `abort`
 * themselves. Shutdown sets `stopping`, cancels what is active and joins the thread.
 */
#include "transport/transport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "transport/curl_handles.h"
#include "transport/exchange.h"
#include "transport/reply.h"

namespace vorlent::transport {

namespace detail {

// What the caller's threads and the I/O thread share.
struct Core {
  // Guards the queues, `stopping` and `nextId`. `settings` is filled in before the thread starts,
  // and `send` and `profile` read it without the lock.
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::unique_ptr<Exchange>>> incoming;
  // Replies decided before any exchange (options that did not read), delivered on the I/O
  // thread like every other.
  std::vector<std::pair<Done, model::ResponseRecord>> ready;
  std::vector<std::uint64_t> aborts;
  std::vector<std::pair<Clock::time_point, std::function<void()>>> tasks;
  bool stopping = false;
  std::atomic<std::thread::id> ioThread;
  std::uint64_t nextId = 1;
  curl::MultiHandle multi;
  ExchangeSettings settings;

  // The I/O thread looks at what was handed over before it waits, so it needs no wake-up call
  // for work it gave itself.
  void wake() {
    // Until `run` stores its id, `ioThread` holds an id that belongs to no running thread, so a
    // caller that comes early still sends the wake-up.
    if (std::this_thread::get_id() != ioThread.load()) curl_multi_wakeup(multi.get());
  }
  [[nodiscard]] bool hasWork() {
    const std::lock_guard lock(mutex);
    return !incoming.empty() || !ready.empty() || !aborts.empty() || !tasks.empty() || stopping;
  }
};

namespace {

// With nothing in flight and nothing due the thread sleeps until it is woken: every producer
// wakes it (`curl_multi_wakeup`), so an idle app makes no periodic wakeups.
constexpr int kIdlePollMs = 60 * 60 * 1000;

// Posted tasks by due time; a multimap keeps those due together in the order they came.
using Timers = std::multimap<Clock::time_point, std::function<void()>>;

void runDueTasks(Core& core, Timers& timers) {
  {
    std::vector<std::pair<Clock::time_point, std::function<void()>>> posted;
    {
      const std::lock_guard lock(core.mutex);
      posted.swap(core.tasks);
    }
    for (auto& [due, task] : posted) timers.emplace(due, std::move(task));
  }
  // Only what was due on entry: a task that posts another at once must not keep the loop from
  // the network.
  const auto now = Clock::now();
  while (!timers.empty() && timers.begin()->first <= now) {
    // Taken out of the map before it runs, so a task that throws is gone and not run again.
    auto task = std::move(timers.begin()->second);
    timers.erase(timers.begin());
    try {
      task();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the caller's failure is not ours to report
    }
  }
}

void run(Core& core) {
  core.ioThread.store(std::this_thread::get_id());
  std::unordered_map<std::uint64_t, std::unique_ptr<Exchange>> active;
  Timers timers;
  // Ends an exchange: it leaves `active` before its reply is delivered and is destroyed when this
  // returns. An id no longer in the map is ignored, so a late abort does nothing.
  const auto finish = [&](std::uint64_t id, model::ResponseRecord reply) {
    const auto it = active.find(id);
    if (it == active.end()) return;
    std::unique_ptr<Exchange> exchange = std::move(it->second);
    active.erase(it);
    exchange->deliver(std::move(reply));
  };

  for (;;) {
    runDueTasks(core, timers);
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Exchange>>> incoming;
    std::vector<std::pair<Done, model::ResponseRecord>> ready;
    std::vector<std::uint64_t> aborts;
    bool stopping = false;
    {
      const std::lock_guard lock(core.mutex);
      incoming.swap(core.incoming);
      ready.swap(core.ready);
      aborts.swap(core.aborts);
      stopping = core.stopping;
    }
    for (auto& [done, reply] : ready) {
      if (!done) continue;
      try {
        done(std::move(reply));
      } catch (...) {  // NOLINT(bugprone-empty-catch): the caller's failure is not ours to report
      }
    }
    for (auto& [id, exchange] : incoming) {
      // The reference survives the move below: the pointer changes owner, the exchange stays where
      // it is. It must be in `active` before `start`, because `finish` looks up a reply decided at
      // once there.
      Exchange& started = *exchange;
      active.emplace(id, std::move(exchange));
      if (auto reply = started.start(core.multi.get())) finish(id, std::move(*reply));
    }
    // Handled after `incoming`, so that a send and its abort taken over in the same pass meet: the
    // exchange is already in `active`.
    for (const std::uint64_t id : aborts) {
      if (const auto it = active.find(id); it != active.end()) finish(id, it->second->cancel());
    }
    // Checked after the queues, so exchanges that arrived in this last pass are cancelled as well.
    if (stopping) {
      while (!active.empty()) finish(active.begin()->first, active.begin()->second->cancel());
      return;
    }

    int running = 0;
    curl_multi_perform(core.multi.get(), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(core.multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* privateData = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
      auto* exchange = static_cast<Exchange*>(privateData);
      // Copied out now, since the message is no longer valid once its easy handle is removed from
      // the multi handle.
      const CURLcode result = message->data.result;
      const auto it = std::find_if(active.begin(), active.end(), [&](const auto& entry) {
        return entry.second.get() == exchange;
      });
      if (it == active.end()) continue;
      // Without a reply the exchange stays in `active` and the loop goes on driving it.
      if (auto reply = exchange->onTransferDone(result)) finish(it->first, std::move(*reply));
    }

    const auto now = Clock::now();
    std::optional<Clock::time_point> nextDeadline;
    for (auto it = active.begin(); it != active.end();) {
      const auto deadline = it->second->deadline();
      if (deadline && *deadline <= now) {
        const std::uint64_t id = it->first;
        // Moves past the entry before `finish` erases it; erasing from an unordered map leaves the
        // other iterators valid.
        ++it;
        finish(id, active.at(id)->timeOut());
        continue;
      }
      if (deadline && (!nextDeadline || *deadline < *nextDeadline)) nextDeadline = deadline;
      ++it;
    }

    long curlTimeout = -1;
    curl_multi_timeout(core.multi.get(), &curlTimeout);
    long waitMs = curlTimeout < 0 ? kIdlePollMs : std::min<long>(curlTimeout, kIdlePollMs);
    if (!timers.empty() && (!nextDeadline || timers.begin()->first < *nextDeadline)) {
      nextDeadline = timers.begin()->first;
    }
    if (nextDeadline) {
      // The cast drops fractions, so one is added to avoid waking just before the deadline: 2.4 ms
      // left gives 3. A deadline passed by 5 ms gives -4 and skips the wait.
      const auto untilDeadline =
          std::chrono::duration_cast<std::chrono::milliseconds>(*nextDeadline - now).count() + 1;
      waitMs = std::min<long>(waitMs, static_cast<long>(untilDeadline));
    }
    // Callbacks in this pass may have queued work without a wake-up, so the queues are checked
    // first. Work from another thread that lands between the check and the poll is not missed: a
    // wake-up sent before the poll makes it return at once.
    if (waitMs > 0 && !core.hasWork())
      curl_multi_poll(core.multi.get(), nullptr, 0, static_cast<int>(waitMs), nullptr);
  }
}

}  // namespace

}  // namespace detail

void AbortHandle::abort() const {
  const std::shared_ptr<detail::Core> core = core_.lock();
  if (!core) return;
  {
    const std::lock_guard lock(core->mutex);
    if (core->stopping) return;
    core->aborts.push_back(id_);
  }
  core->wake();
}

// libcurl's global set-up comes before the multi handle, and the thread starts last, when
// everything it reads is in place.
Transport::Transport(TransportConfig config) : core_(std::make_shared<detail::Core>()) {
  curl::ensureGlobalInit();
  core_->multi.reset(curl_multi_init());
  core_->settings.profile = config.profile;
  core_->settings.headerFilter = std::move(config.headerFilter);
  core_->settings.credentialHeader = std::move(config.credentialHeader);
  core_->settings.log = config.log ? std::move(config.log) : [](std::string_view line) {
    std::cerr << "[transport] " << line << '\n';
  };
  thread_ = std::thread([core = core_] { detail::run(*core); });
}

// The flag is set before the wake-up, so the woken thread sees it and the join can end. Must not
// run on the I/O thread, which cannot join itself.
Transport::~Transport() {
  {
    const std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->wake();
  thread_.join();
}

AbortHandle Transport::send(SendRequestOptions options, Done done) {
  // Taken here, so the exchange gets the time of the call, not the time the I/O thread picks it
  // up.
  const auto start = detail::Clock::now();
  auto exchange = std::make_unique<detail::Exchange>(std::move(options), std::move(done), start,
                                                     core_->settings);
  std::uint64_t id = 0;
  {
    const std::lock_guard lock(core_->mutex);
    id = core_->nextId++;
    if (core_->stopping) return {};
    core_->incoming.emplace_back(id, std::move(exchange));
  }
  core_->wake();
  return AbortHandle(core_, id);
}

AbortHandle Transport::sendJson(const model::ordered_json& options, Done done) {
  auto parsed = parseSendRequestOptions(options);
  if (parsed) return send(std::move(*parsed), std::move(done));
  {
    const std::lock_guard lock(core_->mutex);
    if (core_->stopping) return {};
    core_->ready.emplace_back(std::move(done), errorReply(parsed.message(), 0));
  }
  core_->wake();
  return {};
}

model::ResponseRecord Transport::sendBlocking(SendRequestOptions options) {
  std::promise<model::ResponseRecord> promise;
  std::future<model::ResponseRecord> future = promise.get_future();
  send(std::move(options),
       [&promise](model::ResponseRecord reply) { promise.set_value(std::move(reply)); });
  return future.get();
}

void Transport::post(std::function<void()> task, std::chrono::milliseconds delay) {
  {
    const std::lock_guard lock(core_->mutex);
    if (core_->stopping) return;
    // The delay counts from this call, not from when the I/O thread sees the task.
    core_->tasks.emplace_back(detail::Clock::now() + delay, std::move(task));
  }
  core_->wake();
}

Profile Transport::profile() const {
  return core_->settings.profile;
}

}  // namespace vorlent::transport

/*
 * Runs actions one at a time: dispatch queues them, and the outermost call drains the queue. Each
 * passes through the middleware in the order added, then reaches the slices, and finally the
 * listeners. RevisionTracker works beside this, comparing slice revisions with those it last saw
 * to name what changed.
 */
#include "store/store.h"

#include <cstdio>
#include <cstdlib>

namespace vorlent::store {

Store::Store(std::vector<std::unique_ptr<SliceBase>> slices) : slices_(std::move(slices)) {}

void Store::use(Middleware middleware) {
  middleware_.push_back(std::move(middleware));
}

void Store::subscribe(Listener listener) {
  listeners_.push_back(std::move(listener));
}

SliceBase* Store::find(std::string_view key) const {
  for (const auto& slice : slices_) {
    if (slice->key() == key) return slice.get();
  }
  return nullptr;
}

void Store::onFailure(FailureListener listener) {
  failureListeners_.push_back(std::move(listener));
}

void Store::report(const Action& action, const std::string& message) {
  if (failureListeners_.empty()) {
    std::fprintf(stderr, "[store] %s\n", message.c_str());
    return;
  }
  for (const auto& listener : failureListeners_) listener(action, message);
}

Status Store::dispatch(Action action) {
  queue_.push_back(std::move(action));
  // A nested dispatch answers ok before its action has run, so a later failure of that action
  // reaches report() but not this caller.
  if (dispatching_) return okStatus();
  dispatching_ = true;
  std::optional<std::string> firstFailure;
  bool first = true;
  while (!queue_.empty()) {
    Action next = std::move(queue_.front());
    queue_.pop_front();
    auto failure = runOne(next);
    if (failure) report(next, *failure);
    // Only the action the outermost caller passed in decides the answer: if A succeeds and queues
    // B, and B fails, dispatch(A) still answers ok.
    if (first) firstFailure = std::move(failure);
    first = false;
  }
  dispatching_ = false;
  if (firstFailure) return Status::failure(std::move(*firstFailure), "ACTION_FAILED");
  return okStatus();
}

std::optional<std::string> Store::runOne(const Action& action) {
  std::optional<std::string> failure;
  // Builds the chain middleware[0] -> ... -> slices, without allocating per link.
  std::function<void(std::size_t, const Action&)> step = [&](std::size_t index, const Action& a) {
    if (index == middleware_.size()) {
      for (const auto& slice : slices_) {
        auto outcome = slice->tryReduce(a);
        // A failing slice does not stop the others from getting the action; the first message is
        // kept.
        if (outcome.failure && !failure) failure = std::move(outcome.failure);
      }
      return;
    }
    // The callback refers to step, a local of runOne, so a middleware must call it before
    // returning. One that does not call it keeps the action from the slices.
    middleware_[index](*this, a, [&step, index](const Action& passed) { step(index + 1, passed); });
  };
  step(0, action);
  // Listeners hear the action as dispatched, even when it failed or changed nothing.
  for (const auto& listener : listeners_) listener(action);
  return failure;
}

Json Store::persistMarker() const {
  Json marker = Json::object();
  marker["version"] = -1;
  marker["rehydrated"] = rehydrated_;
  return marker;
}

Json Store::snapshot() const {
  Json out = Json::object();
  for (const auto& slice : slices_) out[std::string(slice->key())] = slice->toJson();
  out["_persist"] = persistMarker();
  return out;
}

RevisionTracker::RevisionTracker(const Store& store) {
  markAllSeen(store);
}

void RevisionTracker::markAllSeen(const Store& store) {
  seen_.clear();
  for (const auto& slice : store.slices()) seen_.push_back(slice->revision());
}

std::vector<std::string> RevisionTracker::takeChanged(const Store& store) {
  std::vector<std::string> changed;
  const auto& slices = store.slices();
  seen_.resize(slices.size(), 0);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    // Several changes between two calls count once: a revision going from 3 to 5 gives one entry.
    if (slices[i]->revision() != seen_[i]) {
      changed.emplace_back(slices[i]->key());
      seen_[i] = slices[i]->revision();
    }
  }
  return changed;
}

}  // namespace vorlent::store

#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/action.h"
#include "store/slice.h"

namespace vorlent::store {

class Store;

// Sees every action before the slices; calls next() to pass it on (or not, to swallow it) and
// may act after next() returns, when the slices have applied it.
using Next = std::function<void(const Action&)>;
using Middleware = std::function<void(Store&, const Action&, const Next&)>;
// Hears about each dispatch after every middleware and slice is done with it.
using Listener = std::function<void(const Action&)>;
// Hears about each action a slice failed to apply (and so left as it was), with the reason.
using FailureListener = std::function<void(const Action&, const std::string& message)>;

// The one store of named slices. Lives on the store thread; a dispatch made while another is
// running (by a middleware or listener) is queued and runs right after it, in order.
class Store {
 public:
  explicit Store(std::vector<std::unique_ptr<SliceBase>> slices);

  // Middleware run in the order they were added.
  void use(Middleware middleware);
  void subscribe(Listener listener);
  // Without one, failures are written to standard error.
  void onFailure(FailureListener listener);

  // Fails when a slice could not apply the action (the slice is left as it was). An action
  // queued behind a running dispatch reports its failure to the failure listeners only.
  Status dispatch(Action action);

  [[nodiscard]] const std::vector<std::unique_ptr<SliceBase>>& slices() const { return slices_; }
  [[nodiscard]] SliceBase* find(std::string_view key) const;

  template <typename SliceType>
  [[nodiscard]] SliceType& get() const {
    for (const auto& slice : slices_) {
      if (auto* typed = dynamic_cast<SliceType*>(slice.get())) return *typed;
    }
    std::abort();  // a store is always built with every slice type it is asked for
  }

  // The whole state as the page sees it: every slice in order, then `_persist`.
  [[nodiscard]] Json snapshot() const;
  [[nodiscard]] Json persistMarker() const;

  [[nodiscard]] bool rehydrated() const { return rehydrated_; }
  void setRehydrated(bool value) { rehydrated_ = value; }

 private:
  // Answers the first failure of a slice to apply the action, if any.
  std::optional<std::string> runOne(const Action& action);
  void report(const Action& action, const std::string& message);

  std::vector<std::unique_ptr<SliceBase>> slices_;
  std::vector<Middleware> middleware_;
  std::vector<Listener> listeners_;
  std::vector<FailureListener> failureListeners_;
  std::deque<Action> queue_;
  bool dispatching_ = false;
  bool rehydrated_ = false;
};

// Remembers which revision of each slice a consumer last took, so it can ask what changed.
class RevisionTracker {
 public:
  explicit RevisionTracker(const Store& store);
  // Keys of slices changed since the last call (or since construction), in slice order.
  std::vector<std::string> takeChanged(const Store& store);
  void markAllSeen(const Store& store);

 private:
  std::vector<std::uint64_t> seen_;
};

}  // namespace vorlent::store

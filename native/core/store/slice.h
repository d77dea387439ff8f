#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/action.h"

namespace vorlent::store {

// What one slice made of one action.
struct ReduceOutcome {
  bool changed = false;
  // Set when the slice's handler failed: the state, its revision and everything downstream
  // (persistence, the page) are as before the action.
  std::optional<std::string> failure;
};

// One named part of the state. A slice changes only through reduce(), which applies an action
// whole or not at all and never lets an exception out. Every change bumps the revision, which
// is how persistence and the UI mirror tell changed slices apart without comparing contents.
class SliceBase {
 public:
  virtual ~SliceBase() = default;

  [[nodiscard]] virtual std::string_view key() const = 0;
  [[nodiscard]] virtual bool persisted() const { return true; }

  // Applies the action when this slice handles it.
  ReduceOutcome tryReduce(const Action& action) {
    ReduceOutcome outcome;
    try {
      outcome.changed = apply(action);
    } catch (...) {
      // apply() leaves the state as it was when it throws, so the action simply did not
      // happen. The library's own text stays out of the message: it is shown to users.
      outcome.changed = false;
      outcome.failure = "The action " + action.type + " could not be applied to " +
                        std::string(key()) + "; nothing was changed";
    }
    if (outcome.changed) {
      ++revision_;
      touched_ = true;
    }
    return outcome;
  }

  // Answers whether the state changed.
  bool reduce(const Action& action) { return tryReduce(action).changed; }

  // Replaces the state with a stored one; answers false (state unchanged) when the stored
  // value cannot be read as this slice's state.
  bool restoreFrom(const Json& stored) {
    bool restored = false;
    try {
      restored = restore(stored);
    } catch (...) {
      restored = false;
    }
    if (restored) ++revision_;
    return restored;
  }

  [[nodiscard]] virtual Json toJson() const = 0;
  // The state as the page's mirror receives it; slices holding what is too big to send on
  // every change leave it out, and the page asks for it by command.
  [[nodiscard]] virtual Json mirrorJson() const { return toJson(); }

  // A member of the mirror form that grows with the user's data, and a count that moves
  // whenever that member changes: a change that left it alone travels without it, so picking a
  // node in a tree of 10,000 requests does not send the 10,000 requests again.
  struct BulkMember {
    std::string_view name;
    std::uint64_t version = 0;
  };
  [[nodiscard]] virtual std::optional<BulkMember> bulkMember() const { return std::nullopt; }
  // The mirror form without the bulk member.
  [[nodiscard]] virtual Json mirrorJsonWithoutBulk() const { return mirrorJson(); }

  // The action types reduce() applies; the wire contract declares each of them.
  [[nodiscard]] virtual std::vector<std::string> actionTypes() const { return {}; }

  // Bumps on every change, by action or restore.
  [[nodiscard]] std::uint64_t revision() const { return revision_; }
  // True until an action first changes the slice (a restore does not count).
  [[nodiscard]] bool untouched() const { return !touched_; }

 protected:
  // Answers whether the state changed. May throw, but only with the state left exactly as it
  // was: an action is applied whole or not at all.
  virtual bool apply(const Action& action) = 0;
  // Lenient: members missing from the stored value take their initial values.
  virtual bool restore(const Json& stored) = 0;

 private:
  std::uint64_t revision_ = 0;
  bool touched_ = false;
};

// A slice over a typed state with a table of handlers by action type.
//
// A plain handler receives a draft copy of the state and the payload, changes the draft only
// when it can apply the action and answers whether it did; the draft replaces the state only
// then, so a handler that throws half-way leaves nothing behind. Copying is fine for small
// states; handlers of slices that grow with the user's data (every collection, all history)
// are written as a check and a commit instead: the check reads the state, works out the whole
// change on the side and hands back the commit, which only moves the prepared parts in and
// cannot fail.
template <typename State>
class TypedSlice : public SliceBase {
 public:
  using Handler = std::function<bool(State&, const Json&)>;
  using Commit = std::function<void(State&)>;
  // Answers the commit, or nothing when the action does not apply.
  using Check = std::function<std::optional<Commit>(const State&, const Json&)>;

  [[nodiscard]] const State& state() const { return state_; }
  // For tests and restores: replaces the state as if restored.
  void setState(State state) { state_ = std::move(state); }

  [[nodiscard]] Json toJson() const override {
    Json out;
    to_json(out, state_);
    return out;
  }

  [[nodiscard]] std::vector<std::string> actionTypes() const override {
    std::vector<std::string> types;
    types.reserve(handlers_.size() + checks_.size());
    for (const auto& [type, handler] : handlers_) types.push_back(type);
    for (const auto& [type, check] : checks_) types.push_back(type);
    return types;
  }

 protected:
  TypedSlice(State initial, std::map<std::string, Handler, std::less<>> handlers,
             std::map<std::string, Check, std::less<>> checks = {})
      : state_(std::move(initial)), handlers_(std::move(handlers)), checks_(std::move(checks)) {}

  bool apply(const Action& action) override {
    if (auto check = checks_.find(action.type); check != checks_.end()) {
      auto commit = check->second(state_, action.payload);
      if (!commit) return false;
      commitNow(*commit, state_);
      return true;
    }
    auto it = handlers_.find(action.type);
    if (it == handlers_.end()) return false;
    State draft = state_;
    if (!it->second(draft, action.payload)) return false;
    state_ = std::move(draft);
    return true;
  }

  State& mutableState() { return state_; }

 private:
  // A commit that throws after all would leave a half-changed state; stopping the program is
  // the lesser harm than keeping and saving that.
  static void commitNow(Commit& commit, State& state) noexcept { commit(state); }

  State state_;
  std::map<std::string, Handler, std::less<>> handlers_;
  std::map<std::string, Check, std::less<>> checks_;
};

}  // namespace vorlent::store

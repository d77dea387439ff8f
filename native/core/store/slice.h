#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/action.h"

namespace vorlent::store {

// One named part of the state. A slice changes only through reduce(), which must never throw
// and must leave the state untouched when it cannot apply an action. Every change bumps the
// revision, which is how persistence and the UI mirror tell changed slices apart without
// comparing contents.
class SliceBase {
 public:
  virtual ~SliceBase() = default;

  [[nodiscard]] virtual std::string_view key() const = 0;
  [[nodiscard]] virtual bool persisted() const { return true; }

  // Applies the action when this slice handles it; answers whether the state changed.
  bool reduce(const Action& action) {
    bool changed = false;
    try {
      changed = apply(action);
    } catch (...) {
      // A handler that throws half-way has broken its own rule; keep going with what it left,
      // but count it as a change so nobody keeps a stale copy.
      changed = true;
    }
    if (changed) {
      ++revision_;
      touched_ = true;
    }
    return changed;
  }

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

  // The action types reduce() applies; the wire contract declares each of them.
  [[nodiscard]] virtual std::vector<std::string> actionTypes() const { return {}; }

  // Bumps on every change, by action or restore.
  [[nodiscard]] std::uint64_t revision() const { return revision_; }
  // True until an action first changes the slice (a restore does not count).
  [[nodiscard]] bool untouched() const { return !touched_; }

 protected:
  virtual bool apply(const Action& action) = 0;
  // Lenient: members missing from the stored value take their initial values.
  virtual bool restore(const Json& stored) = 0;

 private:
  std::uint64_t revision_ = 0;
  bool touched_ = false;
};

// A slice over a typed state with a table of handlers by action type. Handlers receive the
// state and the payload, change the state only when they can apply the action, and answer
// whether they did.
template <typename State>
class TypedSlice : public SliceBase {
 public:
  using Handler = std::function<bool(State&, const Json&)>;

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
    types.reserve(handlers_.size());
    for (const auto& [type, handler] : handlers_) types.push_back(type);
    return types;
  }

 protected:
  TypedSlice(State initial, std::map<std::string, Handler, std::less<>> handlers)
      : state_(std::move(initial)), handlers_(std::move(handlers)) {}

  bool apply(const Action& action) override {
    auto it = handlers_.find(action.type);
    if (it == handlers_.end()) return false;
    return it->second(state_, action.payload);
  }

  State& mutableState() { return state_; }

 private:
  State state_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace vorlent::store

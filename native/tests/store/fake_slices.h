#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/persistence.h"
#include "store/slice.h"
#include "store/store.h"

namespace vorlent::store::testing {

// A small slice shaped like a real one: a JSON object state with "set" and "noop" actions.
class ObjectSlice : public SliceBase {
 public:
  ObjectSlice(std::string key, Json initial, bool persisted = true)
      : key_(std::move(key)), state_(std::move(initial)), persisted_(persisted) {}
  [[nodiscard]] std::string_view key() const override { return key_; }
  [[nodiscard]] bool persisted() const override { return persisted_; }
  [[nodiscard]] Json toJson() const override { return state_; }
  [[nodiscard]] const Json& state() const { return state_; }

 protected:
  bool apply(const Action& action) override {
    if (action.type == key_ + "/set" && action.payload.is_object()) {
      for (const auto& [k, v] : action.payload.items()) state_[k] = v;
      return true;
    }
    return false;
  }
  bool restore(const Json& stored) override {
    if (!stored.is_object()) return false;
    state_ = stored;
    return true;
  }

 private:
  std::string key_;
  Json state_;
  bool persisted_;
};

// A typed slice whose handlers fail the way a real one can: after changing part of the state
// ("list/appendThenFail", a plain handler working on its draft) or while checking
// ("list/failInCheck"). The failures carry a library-like text that must never reach users.
struct ListState {
  std::vector<int> items;
  int appended = 0;
  bool operator==(const ListState&) const = default;
};
inline void to_json(Json& json, const ListState& state) {
  json = Json{{"items", state.items}, {"appended", state.appended}};
}

class ListSlice : public TypedSlice<ListState> {
 public:
  ListSlice() : TypedSlice(ListState{}, handlers(), checks()) {}
  [[nodiscard]] std::string_view key() const override { return "list"; }

 protected:
  bool restore(const Json&) override { return false; }

 private:
  static std::map<std::string, Handler, std::less<>> handlers() {
    return {
        {"list/append",
         [](ListState& state, const Json& payload) {
           state.items.push_back(payload.get<int>());
           ++state.appended;
           return true;
         }},
        {"list/appendThenFail",
         [](ListState& state, const Json& payload) -> bool {
           state.items.push_back(payload.get<int>());
           ++state.appended;
           throw std::out_of_range("vector::_M_range_check: __n (which is 7)");
         }},
    };
  }
  static std::map<std::string, Check, std::less<>> checks() {
    return {
        {"list/setFirst",
         [](const ListState& state, const Json& payload) -> std::optional<Commit> {
           if (state.items.empty()) return std::nullopt;
           const int value = payload.get<int>();  // throws on a payload that is not a number
           return Commit([value](ListState& next) { next.items.front() = value; });
         }},
    };
  }
};

inline std::unique_ptr<Store> makeStore() {
  std::vector<std::unique_ptr<SliceBase>> slices;
  slices.push_back(std::make_unique<ObjectSlice>("request", Json{{"url", ""}}));
  slices.push_back(
      std::make_unique<ObjectSlice>("collection", Json{{"collections", Json::array()}}));
  slices.push_back(std::make_unique<ObjectSlice>("ui", Json{{"theme", "light"}}));
  slices.push_back(std::make_unique<ObjectSlice>("responseBodyCache", Json::object(), false));
  slices.push_back(std::make_unique<ObjectSlice>(
      "workspaceSync", Json{{"syncInProgress", false}, {"autosaveState", "CLEAN"}}));
  return std::make_unique<Store>(std::move(slices));
}

// Storage in memory, with switches to make it fail the way real storage can.
class MemoryTarget : public PersistTarget {
 public:
  std::optional<std::string> value;
  std::vector<std::string> writes;
  std::vector<std::string> keptAside;
  bool failReads = false;
  bool failWrites = false;
  bool failKeepAside = false;

  Result<std::optional<std::string>> read() override {
    if (failReads) return Result<std::optional<std::string>>::failure("Input/output error");
    return value;
  }
  Status write(const std::string& text) override {
    if (failWrites) return Status::failure("No space left on device");
    writes.push_back(text);
    value = text;
    return okStatus();
  }
  Result<std::string> keepAside(const std::string& text) override {
    if (failKeepAside) return Result<std::string>::failure("Read-only file system");
    keptAside.push_back(text);
    return std::string("persist_root.unreadable.json");
  }
};

}  // namespace vorlent::store::testing

#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace vorlent::bridge {

using Json = nlohmann::ordered_json;

enum class ArgType { Text, TextList, Boolean, Integer, Object, Any };

struct ArgSpec {
  std::string key;
  ArgType type = ArgType::Text;
  bool optional = false;
};

// Arguments of one call, already checked against the command's declared keys and types, so a
// handler can read them without further error handling.
class Args {
 public:
  explicit Args(const Json& object) : object_(object) {}

  [[nodiscard]] std::string text(std::string_view key) const;
  [[nodiscard]] std::vector<std::string> textList(std::string_view key) const;
  [[nodiscard]] bool boolean(std::string_view key, bool fallback = false) const;
  [[nodiscard]] std::int64_t integer(std::string_view key, std::int64_t fallback = 0) const;
  [[nodiscard]] bool has(std::string_view key) const;
  [[nodiscard]] const Json& json(std::string_view key) const;
  [[nodiscard]] const Json& all() const { return object_; }

 private:
  const Json& object_;
};

// Completion of a call; may be invoked from any thread, exactly once. Shells marshal it back
// to their own loop.
using Reply = std::function<void(Result<Json>)>;
using SyncHandler = std::function<Result<Json>(const Args&)>;
using AsyncHandler = std::function<void(const Args&, Reply)>;

// The one table of named commands that every shell exposes. Dispatch is by exact name; the
// declared arguments are validated before a handler runs, so a bad call changes nothing.
class CommandTable {
 public:
  void add(std::string name, std::vector<ArgSpec> args, SyncHandler handler);
  void addAsync(std::string name, std::vector<ArgSpec> args, AsyncHandler handler);

  [[nodiscard]] bool contains(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> names() const;

  // Never throws: a handler's exception becomes the call's error text.
  void dispatch(std::string_view name, const Json& args, const Reply& reply) const noexcept;

  // For callers on one thread (tests, CLI): runs a synchronous command and returns its result.
  // An asynchronous command is rejected, since its reply would arrive later.
  [[nodiscard]] Result<Json> call(std::string_view name, const Json& args) const noexcept;

 private:
  struct Entry {
    std::vector<ArgSpec> args;
    SyncHandler sync;
    AsyncHandler async;
  };
  [[nodiscard]] static Status validate(std::string_view name, const Entry& entry, const Json& args);

  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vorlent::bridge

/*
 * Keeps commands by name and runs them against JSON arguments. A call goes through dispatch, which
 * looks the entry up, checks the arguments against the declared list, wraps them in an Args view
 * and runs whichever of the two handlers is set. An unknown name, a failed check or a handler's
 * exception becomes a failed Result for the reply. Registration changes the map without a lock, so
 * it must be finished before other threads dispatch.
 */
#include "bridge/command_table.h"

#include <atomic>
#include <exception>
#include <memory>

namespace vorlent::bridge {
namespace {

const char* typeName(ArgType type) {
  switch (type) {
    case ArgType::Text:
      return "a string";
    case ArgType::TextList:
      return "a list of strings";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::Integer:
      return "an integer";
    case ArgType::Object:
      return "an object";
    case ArgType::Any:
      return "a value";
  }
  return "a value";
}

const char* jsonKind(const Json& value) {
  return value.type_name();
}

bool matches(ArgType type, const Json& value) {
  switch (type) {
    case ArgType::Text:
      return value.is_string();
    case ArgType::TextList:
      if (!value.is_array()) return false;
      for (const auto& element : value) {
        if (!element.is_string()) return false;
      }
      return true;
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::Integer:
      // Goes by how the number was written, not by its value: 3 passes, 3.0 is a floating-point
      // number and is refused.
      return value.is_number_integer();
    case ArgType::Object:
      return value.is_object();
    case ArgType::Any:
      return true;
  }
  return false;
}

std::string argError(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

const Json& nullJson() {
  static const Json value;
  return value;
}

}  // namespace

std::string Args::text(std::string_view key) const {
  const Json& value = json(key);
  // Validation lets an optional key be absent or null, and such a key reads as an empty string
  // here.
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::vector<std::string> Args::textList(std::string_view key) const {
  std::vector<std::string> out;
  const Json& value = json(key);
  if (!value.is_array()) return out;
  for (const auto& element : value) {
    if (element.is_string()) out.push_back(element.get<std::string>());
  }
  return out;
}

bool Args::boolean(std::string_view key, bool fallback) const {
  const Json& value = json(key);
  return value.is_boolean() ? value.get<bool>() : fallback;
}

std::int64_t Args::integer(std::string_view key, std::int64_t fallback) const {
  const Json& value = json(key);
  return value.is_number_integer() ? value.get<std::int64_t>() : fallback;
}

bool Args::has(std::string_view key) const {
  // An explicit null counts as absent, the same rule validate applies to required and optional
  // keys.
  return object_.is_object() && object_.find(key) != object_.end() && !json(key).is_null();
}

// The reference points into the caller's JSON or at the shared static null, so it is good only as
// long as that JSON lives.
const Json& Args::json(std::string_view key) const {
  if (!object_.is_object()) return nullJson();
  auto it = object_.find(key);
  return it == object_.end() ? nullJson() : *it;
}

void CommandTable::add(std::string name, std::vector<ArgSpec> args, SyncHandler handler) {
  // Adding a name again replaces its earlier entry. The async slot stays empty, and dispatch picks
  // the handler by testing which slot is filled.
  entries_[std::move(name)] = Entry{std::move(args), std::move(handler), {}};
}

void CommandTable::addAsync(std::string name, std::vector<ArgSpec> args, AsyncHandler handler) {
  entries_[std::move(name)] = Entry{std::move(args), {}, std::move(handler)};
}

bool CommandTable::contains(std::string_view name) const {
  return entries_.find(name) != entries_.end();
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

Status CommandTable::validate(std::string_view name, const Entry& entry, const Json& args) {
  if (!args.is_object() && !args.is_null()) {
    return Status::failure("invalid args for command `" + std::string(name) +
                           "`: expected an object of named arguments");
  }
  for (const auto& spec : entry.args) {
    // Null arguments stand for none at all. The iterator is then end(), and `missing` is tested
    // first below so that it is not dereferenced. Keys the command did not declare are not looked
    // at.
    auto it = args.is_object() ? args.find(spec.key) : args.end();
    const bool missing = !args.is_object() || it == args.end();
    if (missing || it->is_null()) {
      if (spec.optional) continue;
      return Status::failure(argError(name, spec.key, "missing required key `" + spec.key + "`"));
    }
    if (!matches(spec.type, *it)) {
      return Status::failure(
          argError(name, spec.key,
                   std::string("expected ") + typeName(spec.type) + ", got " + jsonKind(*it)));
    }
  }
  return okStatus();
}

void CommandTable::dispatch(std::string_view name, const Json& args,
                            const Reply& replyOnce) const noexcept {
  // Whatever a handler does (answer, then throw; answer later from a worker), the caller hears
  // exactly once.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // The flag is shared because std::function copies its target, and every copy must see the same
  // answer state. replyOnce is captured by value since an async handler may answer after dispatch
  // has returned.
  Reply reply = [answered, replyOnce](Result<Json> result) {
    // exchange returns the earlier value, so of two threads answering together exactly one sees
    // false and goes on.
    if (answered->exchange(true)) return;
    replyOnce(std::move(result));
  };
  try {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
      reply(Result<Json>::failure("Command " + std::string(name) + " not found"));
      return;
    }
    const Entry& entry = it->second;
    if (Status valid = validate(name, entry, args); !valid) {
      reply(Result<Json>(valid.error()));
      return;
    }
    const Json emptyObject = Json::object();
    // The view only refers to args or to the local emptyObject, so an async handler has to copy
    // what it needs before it returns.
    const Args view(args.is_object() ? args : emptyObject);
    if (entry.sync) {
      reply(entry.sync(view));
    } else {
      entry.async(view, reply);
    }
  } catch (const std::exception& e) {
    // If the handler had already answered, the flag is set and this second reply is dropped.
    reply(Result<Json>::failure("Command " + std::string(name) + " failed: " + e.what()));
  } catch (...) {
    reply(Result<Json>::failure("Command " + std::string(name) + " failed"));
  }
}

Result<Json> CommandTable::call(std::string_view name, const Json& args) const noexcept {
  try {
    auto it = entries_.find(name);
    // An unknown name passes this test and gets its "not found" error from dispatch.
    if (it != entries_.end() && !it->second.sync) {
      return Result<Json>::failure("Command " + std::string(name) + " answers asynchronously");
    }
    Result<Json> out = Result<Json>::failure("Command " + std::string(name) + " did not answer");
    // Capturing out by reference works because a synchronous command replies before dispatch
    // returns.
    dispatch(name, args, [&out](Result<Json> r) { out = std::move(r); });
    return out;
  } catch (...) {
    return Result<Json>::failure("Command " + std::string(name) + " failed");
  }
}

}  // namespace vorlent::bridge

#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vorlent {

// An error as a value: the text users and the page see, plus an optional machine code for
// callers that branch on the kind of failure (importers, parsers).
struct Error {
  std::string message;
  std::string code;
};

// Value-or-error for every fallible core operation, so nothing has to throw across the bridge.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  static Result failure(std::string message, std::string code = {}) {
    return Result(Error{std::move(message), std::move(code)});
  }

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  [[nodiscard]] const Error& error() const { return std::get<1>(state_); }
  [[nodiscard]] const std::string& message() const { return error().message; }

 private:
  std::variant<T, Error> state_;
};

// The result of an operation that yields nothing on success.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};
using Status = Result<Unit>;

inline Status okStatus() { return Status(Unit{}); }

}  // namespace vorlent

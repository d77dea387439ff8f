#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/json_member.h"
#include "store/action.h"

// Reading action payloads and stored slice values. A handler has to leave its state alone when a
// payload is not what it expects, so every reader answers "nothing" rather than converting or
// throwing.
namespace vorlent::store::payload {

using model::member;

inline std::optional<std::string> text(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}
inline std::optional<std::string> text(const Json& value) {
  return text(&value);
}

inline std::optional<bool> boolean(const Json* value) {
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}
inline std::optional<bool> boolean(const Json& value) {
  return boolean(&value);
}

// A whole number; writers in other languages may hand one over as floating point (1e3).
inline std::optional<std::int64_t> integer(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto raw = value->get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(raw);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    const auto raw = value->get<double>();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (std::isfinite(raw) && std::trunc(raw) == raw && raw >= -limit && raw < limit) {
      return static_cast<std::int64_t>(raw);
    }
  }
  return std::nullopt;
}
inline std::optional<std::int64_t> integer(const Json& value) {
  return integer(&value);
}

// Any finite number (pixel sizes may come with fractions from a drag).
inline std::optional<double> number(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const auto raw = value->get<double>();
  if (!std::isfinite(raw)) return std::nullopt;
  return raw;
}
inline std::optional<double> number(const Json& value) {
  return number(&value);
}

// A list of texts; nothing when the value is no list or holds anything else.
inline std::optional<std::vector<std::string>> texts(const Json* value) {
  if (value == nullptr || !value->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value->size());
  for (const auto& item : *value) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}
inline std::optional<std::vector<std::string>> texts(const Json& value) {
  return texts(&value);
}

// Readers of one member into a record being built. Absent or null: `out` keeps its value and
// the answer is true. Present with the right type: `out` takes it. Anything else: false.
inline bool field(const Json& object, std::string_view key, std::string& out) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}
inline bool field(const Json& object, std::string_view key, bool& out) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}
inline bool field(const Json& object, std::string_view key, std::int64_t& out) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return true;
  const auto read = integer(value);
  if (!read) return false;
  out = *read;
  return true;
}
inline bool field(const Json& object, std::string_view key, std::vector<std::string>& out) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return true;
  auto read = texts(value);
  if (!read) return false;
  out = std::move(*read);
  return true;
}
// For members that may be null: null gives nullopt, absent leaves `out` as it is.
inline bool field(const Json& object, std::string_view key, std::optional<std::string>& out) {
  const Json* value = member(object, key);
  if (value == nullptr) return true;
  if (value->is_null()) {
    out.reset();
    return true;
  }
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}
inline bool field(const Json& object, std::string_view key, std::optional<std::int64_t>& out) {
  const Json* value = member(object, key);
  if (value == nullptr) return true;
  if (value->is_null()) {
    out.reset();
    return true;
  }
  const auto read = integer(value);
  if (!read) return false;
  out = *read;
  return true;
}

// A number written the way the page would show it: whole values without a fraction.
inline Json numberJson(double value) {
  constexpr double limit = 9007199254740992.0;  // 2^53: beyond it doubles are not exact
  if (std::trunc(value) == value && value > -limit && value < limit) {
    return static_cast<std::int64_t>(value);
  }
  return value;
}

}  // namespace vorlent::store::payload

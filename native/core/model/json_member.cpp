/*
 * Both overloads look the key up with `find`, because a non-const `operator[]` would insert a
 * null.
 */
#include "model/json_member.h"

#include <nlohmann/json.hpp>

namespace vorlent::model {

const ordered_json* member(const ordered_json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The pointer leads into `object`, whose members sit in a vector, so adding or erasing one can
// invalidate it.
ordered_json* member(ordered_json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace vorlent::model

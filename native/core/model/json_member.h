#pragma once

// Reading one member of a JSON object: an action payload, a stored slice value, an imported
// document. Outside JSON can have any shape, so the lookup neither throws nor inserts.
#include <string_view>

#include "model/json_fwd.h"

namespace vorlent::model {

// The member, or nullptr when the value is no object or lacks the member.
const ordered_json* member(const ordered_json& object, std::string_view key);
// The same, for a caller that may change or take the member.
ordered_json* member(ordered_json& object, std::string_view key);

}  // namespace vorlent::model

#pragma once

#include <string>
#include <string_view>

namespace vorlent::model {

// One JSON pointer segment: `~` as `~0`, `/` as `~1`.
std::string escapePointerSegment(std::string_view segment);
std::string unescapePointerSegment(std::string_view segment);

}  // namespace vorlent::model

#pragma once

#include "specs/spec_issue.h"

namespace vorlent::specs {

// HTTP methods that may appear as keys of a path item, in lower case.
inline constexpr const char* kPathItemMethods[] = {"get",   "post", "put",     "delete",
                                                   "patch", "head", "options", "trace"};
bool isPathItemMethod(std::string_view lowerKey);

// Checks the meaning of the resolved document: path templates, operations, path parameters and
// security requirements.
Issues validateSpecSemantics(const Json& resolved);

}  // namespace vorlent::specs

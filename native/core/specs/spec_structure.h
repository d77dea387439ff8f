#pragma once

#include "specs/spec_issue.h"

namespace vorlent::specs {

// The document's shape: an object with a supported `openapi` version, `info` and `paths`.
// Stops at the first problem that makes the rest meaningless.
Issues validateSpecStructure(const Json& document);

}  // namespace vorlent::specs

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "specs/spec_issue.h"

namespace vorlent::specs {

struct Swagger2Conversion {
  bool ok = false;
  std::string openapi3Content;  // when ok: the OpenAPI 3.0.3 document, two-space JSON
  std::string errorMessage;     // when not
  std::vector<std::string> warnings;
};

// Rewrites a Swagger 2.0 document as OpenAPI 3.0.3. Never throws; parts that cannot be mapped
// become warnings (and placeholders where an operation would otherwise be lost).
Swagger2Conversion convertSwagger2(std::string_view text);

}  // namespace vorlent::specs

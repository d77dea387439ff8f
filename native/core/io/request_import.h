#pragma once

// The Import Request dialog's conversion: pasted text in one of three formats becomes the
// request the editor loads. The messages are the dialog's own error texts.
#include <functional>
#include <string_view>

#include "common/result.h"
#include "model/request.h"

namespace vorlent::io {

namespace request_format {
inline constexpr std::string_view curl = "curl";
inline constexpr std::string_view postman = "postman";
inline constexpr std::string_view openapi = "openapi";
}  // namespace request_format

// The first operation of an OpenAPI document as a request. Supplied by the specifications
// core, which this area does not link.
using OpenApiRequestImporter = std::function<Result<model::RequestSpec>(std::string_view)>;

// The request of `text` read as `format` (`curl`, `postman` or `openapi`). Fails with the text
// the dialog shows: "Please enter a cURL command" / "Please enter import content" for blank
// text, the parser's message, "No valid URL found in the import content" for a cURL command
// without URL, "Unknown import format: <format>" for another key. A Postman or OpenAPI request
// without URL is returned: the dialog reports it after a possible save.
Result<model::RequestSpec> importRequestText(std::string_view format, std::string_view text,
                                             const OpenApiRequestImporter& openApi);

}  // namespace vorlent::io

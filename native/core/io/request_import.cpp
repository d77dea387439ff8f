#include "io/request_import.h"

#include <string>

#include "io/curl_import.h"
#include "io/postman.h"
#include "platform/text.h"

namespace vorlent::io {
namespace {

using R = Result<model::RequestSpec>;

constexpr std::string_view openApiInvalidDocument =
    "Invalid OpenAPI specification. Must be a valid OpenAPI 3.x spec in JSON or YAML format.";
constexpr std::string_view openApiNoOperations = "No operations found in the OpenAPI specification";
constexpr std::string_view openApiErrorPrefix = "OpenAPI parsing error: ";

R withFallbackMessage(R result, std::string_view format) {
  if (result.ok() || !result.message().empty()) return result;
  return R::failure("Failed to parse " + std::string(format) + " content");
}

R importCurl(std::string_view text) {
  if (!isCurlCommand(text)) {
    return R::failure("Invalid cURL command. Command must start with \"curl\"");
  }
  R request = curlToRequestSpec(text);
  if (request.ok() && request.value().url.empty()) {
    return R::failure("No valid URL found in the import content");
  }
  return request;
}

R importOpenApi(std::string_view text, const OpenApiRequestImporter& openApi) {
  if (!openApi) return R::failure("Failed to parse openapi content");
  R request = openApi(text);
  if (request.ok() || request.message().empty()) return request;
  // The converter already words its parse failures, the invalid-document case and a document
  // without operations for the user; anything else reads as a parse error of the pasted document.
  const std::string& message = request.message();
  if (message == openApiInvalidDocument || message == openApiNoOperations ||
      message.starts_with(openApiErrorPrefix)) {
    return request;
  }
  return R::failure(std::string(openApiErrorPrefix) + message);
}

}  // namespace

R importRequestText(std::string_view format, std::string_view text,
                    const OpenApiRequestImporter& openApi) {
  const bool known = format == request_format::curl || format == request_format::postman ||
                     format == request_format::openapi;
  if (!known) return R::failure("Unknown import format: " + std::string(format));
  // Blank as the page judges it, so the dialog and the host agree on what is empty.
  if (platform::trim(text).empty()) {
    return R::failure(format == request_format::curl ? "Please enter a cURL command"
                                                     : "Please enter import content");
  }
  if (format == request_format::curl) return withFallbackMessage(importCurl(text), format);
  if (format == request_format::postman) {
    return withFallbackMessage(importPostmanRequest(text), format);
  }
  return withFallbackMessage(importOpenApi(text, openApi), format);
}

}  // namespace vorlent::io

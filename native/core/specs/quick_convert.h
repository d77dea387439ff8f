#pragma once

#include <string_view>

#include "common/result.h"
#include "model/collection.h"
#include "model/request.h"
#include "specs/spec_issue.h"

namespace vorlent::io {
class FastNode;
}

namespace vorlent::specs {

// Base URL used when a document names no server.
inline constexpr const char* kExampleBaseUrl = "https://api.example.com";

// An OpenAPI 3.x document in JSON or YAML (a YAML duplicate key counts as invalid) with `paths`.
bool isOpenApi3Text(std::string_view text);

// The first operation of a pasted document as the editor's request, with example values and
// placeholder credentials. Errors are the texts the import dialog shows.
Result<model::RequestSpec> openApiFirstOperationToRequest(std::string_view text);

// A whole document as a collection: one request per operation, folders by first tag.
Result<model::Collection> openApiToCollection(const Json& document);
// The same for a document of the fast reader, which a big JSON document is read into.
Result<model::Collection> openApiToCollection(const io::FastNode& document);

// The collection import's entry point for text in the `openapi` format. A JSON text is read
// by the fast reader where it can be.
Result<model::Collection> openApiTextToCollection(std::string_view text);

}  // namespace vorlent::specs

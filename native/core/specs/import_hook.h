#pragma once

namespace vorlent::specs {

// Gives the collection importers (which cannot depend on this area) the whole-document OpenAPI
// conversion. Call once at start, before anything imports.
void installOpenApiConverter();

}  // namespace vorlent::specs

#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "specs/spec_index.h"
#include "specs/spec_pipeline.h"
#include "specs/spec_sources.h"

namespace vorlent::specs {

// What the import dialog shows after parsing: the pipeline's verdict and, unless it failed,
// the index ready to store.
struct ImportPreview {
  PipelineResult pipeline;
  std::optional<BuiltIndex> index;
  std::optional<std::string> error;  // the text shown when there is no index
  std::vector<std::string> conversionWarnings;
  bool swagger2 = false;  // SWAGGER_2_DETECTED: offer the conversion
};

struct PreviewOptions {
  PipelineOptions pipeline;
  std::optional<std::string> displayName;
  std::string importedAt;  // empty: now
};

// Pipeline and index for a document's text; `pasted` adds the first error to the message.
ImportPreview previewSpec(const SpecText& input, bool pasted, const PreviewOptions& options = {});

// Converts Swagger 2.0 text and previews the result; the index keeps the original source.
ImportPreview previewConvertedSwagger(const SpecText& input, const PreviewOptions& options = {});

Json previewJson(const ImportPreview& preview);

}  // namespace vorlent::specs

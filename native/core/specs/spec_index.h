#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "model/spec_summary.h"
#include "specs/spec_pipeline.h"

namespace vorlent::specs {

struct IndexOptions {
  std::string content;  // the text that was parsed (after a Swagger conversion, the converted)
  // SHA-256 of `content` when already known; `content` is then not read.
  std::optional<std::string> fingerprint;
  model::SpecSource source{"paste", std::nullopt, std::nullopt};
  std::optional<std::string> displayName;
  std::optional<bool> largeSpecMode;
  std::optional<std::string> baseDir;
  // ISO 8601 time of indexing; the system clock when empty.
  std::string importedAt;
};

struct BuiltIndex {
  Json index;  // the index record, the content of the index file
  std::string fingerprint;
  std::string fileName;  // the spec id
};

// The index record of a pipeline result; fails for a failed result, which has no spec.
Result<BuiltIndex> buildSpecIndex(const PipelineResult& result, const IndexOptions& options);
// The same, moving the normalised document into the index rather than copying it: `result`
// keeps its outcome, issues and stats but no longer has a spec.
Result<BuiltIndex> takeSpecIndex(PipelineResult& result, const IndexOptions& options);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// "<slug of the name>__<first 8 digits of the fingerprint>".
std::string specIdFor(std::string_view displayName, std::string_view fingerprint);

// "ready" when the operation carries no issues, else "warning".
std::string_view operationStatus(const Json& operation);
model::SpecStatusCounts countStatuses(const Json& operations);

// One line describing the first scheme of the first requirement.
std::string summariseAuth(const Json& security, const Json& securitySchemes);

// The slice's entry for an index stored at `spec-index/<id>.json`.
model::SpecSummary summariseIndex(const Json& index);

// Reads the slice's SpecSource back from an index record's `source`.
model::SpecSource readSource(const Json& source);

}  // namespace vorlent::specs

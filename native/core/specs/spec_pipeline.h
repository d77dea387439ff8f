#pragma once

#include <optional>
#include <string>

#include "specs/large_spec.h"
#include "specs/spec_normalise.h"
#include "specs/spec_parse.h"
#include "specs/spec_refs.h"

namespace vorlent::specs {

enum class SpecOutcome { Ok, OkWithWarnings, Partial, Failed };
std::string_view outcomeName(SpecOutcome outcome);

struct SpecStats {
  std::int64_t totalOperations = 0;
  std::int64_t usableOperations = 0;
  std::int64_t blockedOperations = 0;
};

struct PipelineOptions {
  LargeSpecOverrides largeSpec;
  std::optional<std::string> baseUri;
  ParseLimits parseLimits;
  // The node bound of the reference expansion; unset, it grows with the text
  // (`expansionBudget`). The depth and remote settings are fixed by the pipeline.
  std::optional<std::size_t> maxExpandedNodes;
  IdSource newId;
  // Bytes past the end of the text that may be read (a string's spare capacity); enough of
  // them let a JSON text be read without a copy.
  std::size_t readableAfterText = 0;
};

struct PipelineResult {
  SpecOutcome outcome = SpecOutcome::Failed;
  std::optional<NormalisedSpec> spec;  // absent when failed
  Issues issues;
  SpecStats stats;
  LargeSpecInfo largeSpec;
};

// Parse, check, resolve, check again and normalise one document's text.
PipelineResult runSpecPipeline(std::string_view text, const PipelineOptions& options = {});

// { outcome, spec?, issues, stats } as the page reads it.
Json pipelineResultJson(const PipelineResult& result);
Json normalisedSpecJson(const NormalisedSpec& spec);

}  // namespace vorlent::specs

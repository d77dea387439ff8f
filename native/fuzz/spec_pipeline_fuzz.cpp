// Specification documents come from files, URLs and pastes: the whole import path — parsing
// JSON or YAML, reference resolution, checks, normalisation, indexing, search, rendering and
// the Swagger 2.0 converter — must survive any text without crashing, hanging or throwing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "specs/json_reader.h"
#include "specs/operation_render.h"
#include "specs/operation_search.h"
#include "specs/quick_convert.h"
#include "specs/spec_index.h"
#include "specs/spec_pipeline.h"
#include "specs/swagger2_convert.h"

namespace {

using namespace vorlent::specs;  // NOLINT(google-build-using-namespace)

// The direct JSON reader must give exactly the library's value, or leave the text to it.
void compareJsonReaders(std::string_view text) {
  auto fast = readJsonFast(text, 64);
  if (!fast) return;
  Json expected;
  try {
    expected = Json::parse(text);
  } catch (const std::exception&) {
    std::abort();  // read text the library refuses
  }
  auto dump = [](const Json& json) { return json.dump(-1, ' ', true); };
  if (dump(*fast) != dump(expected)) std::abort();
}

void exercise(std::string_view text, bool recurse) {
  if (recurse) compareJsonReaders(text);
  PipelineOptions options;
  // Tighter bounds than the defaults keep every run fast; the checks are the same.
  options.parseLimits.maxNodes = 200'000;
  options.maxExpandedNodes = 200'000;
  options.newId = [] { return std::string("id"); };
  auto result = runSpecPipeline(text, options);
  (void)pipelineResultJson(result).dump();
  if (result.spec) {
    IndexOptions indexOptions;
    indexOptions.content = std::string(text);
    indexOptions.importedAt = "2026-01-01T00:00:00.000Z";
    auto built = buildSpecIndex(result, indexOptions);
    if (built) {
      (void)summariseIndex(built->index);
      (void)searchOperations(built->index, std::string(text.substr(0, 16)));
      auto context = renderContextOf(built->index);
      for (const auto& op : result.spec->operations) {
        auto rendered = renderOperation(op, context);
        (void)toRequestSpec(rendered.request);
      }
    }
  }
  auto quick = openApiFirstOperationToRequest(text);
  (void)quick.ok();
  auto collection = openApiTextToCollection(text);
  (void)collection.ok();
  auto converted = convertSwagger2(text);
  if (recurse && converted.ok) exercise(converted.openapi3Content, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  exercise(std::string_view(reinterpret_cast<const char*>(data), size), true);
  return 0;
}

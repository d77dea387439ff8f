// Specification documents come from files, URLs and pastes: the whole import path — parsing
// JSON or YAML, reference resolution, checks, normalisation, indexing, search, rendering and
// the Swagger 2.0 converter — must survive any text without crashing, hanging or throwing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/json_view.h"
#include "model/json_io.h"
#include "platform/text.h"
#include "specs/operation_render.h"
#include "specs/operation_search.h"
#include "specs/quick_convert.h"
#include "specs/spec_index.h"
#include "specs/spec_parse.h"
#include "specs/spec_pipeline.h"
#include "specs/spec_refs.h"
#include "specs/swagger2_convert.h"

namespace {

using namespace vorlent::specs;  // NOLINT(google-build-using-namespace)

bool holdsInfinity(const Json& json) {
  if (json.is_number_float()) return std::isinf(json.get<double>());
  if (!json.is_structured()) return false;
  for (const auto& item : json) {
    if (holdsInfinity(item)) return true;
  }
  return false;
}

// Same values with the same kinds of number all the way down.
bool sameTree(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
      if (x.key() != y.key() || !sameTree(x.value(), y.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameTree(a[i], b[i])) return false;
    }
    return true;
  }
  return a.dump() == b.dump();
}

// A text the fast reader takes must read exactly as the library reads it, and its references
// must be followed with the same issues.
void compareFastReader(std::string_view text) {
  auto fast = vorlent::io::FastJsonDocument::parse(vorlent::platform::trim(text), 64, 0);
  if (!fast) return;
  Json general;
  try {
    general = Json::parse(vorlent::platform::trim(text));
  } catch (const std::exception&) {
    std::abort();  // read text the library refuses
  }
  if (!sameTree(fast->root().toJson(), general)) std::abort();
  RefOptions options;
  options.expandReadPartsOnly = true;
  options.skipSchemaResolution = text.size() % 2 == 0;
  options.responseContentUnread = options.skipSchemaResolution;
  if (resolveFastRefs(*fast, options).issues != resolveSpecRefs(general, options).issues) {
    std::abort();
  }
}

// Numbers past a double's range aside, the specification reader reads JSON as the library does.
void compareJsonReaders(std::string_view text) {
  // Past the nesting bound the reader refuses what the library would take.
  if (vorlent::model::json_io::textTooDeepAt(vorlent::platform::trim(text), ParseLimits{}.maxDepth) !=
      std::string_view::npos) {
    return;
  }
  auto parsed = parseJsonOrYaml(text, true);
  Json expected;
  try {
    expected = Json::parse(vorlent::platform::trim(text));
  } catch (const Json::out_of_range&) {
    if (parsed.ok && !holdsInfinity(parsed.data)) std::abort();
    return;
  } catch (const std::exception&) {
    return;  // YAML, or no document at all
  }
  if (!parsed.ok || !sameTree(parsed.data, expected)) std::abort();
}

void exercise(std::string_view text, bool recurse) {
  if (recurse) {
    compareJsonReaders(text);
    compareFastReader(text);
  }
  PipelineOptions options;
  // A tighter bound than the default keeps every run fast; the checks are the same.
  options.parseLimits.maxNodes = 200'000;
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

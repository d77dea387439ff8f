/*
 * Turns a document's text into an import preview, and that preview into JSON for the dialog. Both
 * preview functions start the fingerprint hash, run the pipeline over the same text, and stop with
 * an error if its outcome is Failed. Otherwise indexed() joins hash and pipeline result into an
 * index record. The Swagger 2.0 route first converts the text and treats the converted document as
 * the input. previewJson then reduces the index to a short head, so the operations themselves are
 * not sent.
 */
#include "specs/spec_import.h"

#include <algorithm>
#include <cstdint>
#include <future>

#include "common/run_beside.h"
#include "specs/index_files.h"
#include "specs/swagger2_convert.h"

namespace vorlent::specs {
namespace {

constexpr const char* kCriticalErrors = "Spec has critical errors that prevent import";

bool detectedSwagger2(const Issues& issues) {
  for (const auto& issue : issues) {
    if (issue.code == "SWAGGER_2_DETECTED") return true;
  }
  return false;
}

// A big document's hash costs as much as a stage of the pipeline and nothing there needs it,
// so it is worked out beside the pipeline.
std::future<std::string> fingerprintOf(std::string_view text) {
  // The task captures a view, not the bytes, so the text has to stay alive and unchanged until the
  // hash is done.
  return runBeside(text.size() >= kThreadWorthyBytes, [text] { return sha256Hex(text); });
}

// The pipeline may read a text's spare capacity instead of copying it.
PipelineOptions readingInPlace(const PipelineOptions& options, std::size_t readableAfter) {
  PipelineOptions inPlace = options;
  inPlace.readableAfterText = readableAfter;
  return inPlace;
}

// Takes the pipeline result by value and empties its spec into the index. The known fingerprint is
// handed over, so IndexOptions::content can stay empty and nothing is hashed twice.
ImportPreview indexed(PipelineResult pipeline, std::string fingerprint,
                      const model::SpecSource& source, const PreviewOptions& options) {
  ImportPreview preview;
  preview.pipeline = std::move(pipeline);
  IndexOptions indexOptions;
  indexOptions.fingerprint = std::move(fingerprint);
  indexOptions.source = source;
  indexOptions.displayName = options.displayName;
  indexOptions.importedAt = options.importedAt;
  // The index holds the normalised document from here on; the preview keeps the findings.
  auto built = takeSpecIndex(preview.pipeline, indexOptions);
  if (built) {
    preview.index = std::move(*built);
  } else {
    preview.error = built.message();
  }
  return preview;
}

}  // namespace

ImportPreview previewSpec(const SpecText& input, bool pasted, const PreviewOptions& options) {
  // Started before the pipeline so the two can overlap; get() below collects the result once the
  // pipeline is through.
  auto fingerprint = fingerprintOf(input.text.view());
  auto pipeline = runSpecPipeline(input.text.view(),
                                  readingInPlace(options.pipeline, input.text.readableAfter()));
  if (pipeline.outcome == SpecOutcome::Failed) {
    ImportPreview preview;
    // Looked up only on failure; a preview that reaches indexed() keeps swagger2 false.
    preview.swagger2 = detectedSwagger2(pipeline.issues);
    std::string message = kCriticalErrors;
    if (pasted) {
      // Issues below Error level are passed over and the loop stops at the first error: with a
      // warning, error A and error B, only A's message follows the colon.
      for (const auto& issue : pipeline.issues) {
        if (issue.level == IssueLevel::Error) {
          message += ": " + issue.message;
          break;
        }
      }
    }
    preview.error = message;
    // Moved last, because the flag and the message above are both read from the pipeline's issues.
    preview.pipeline = std::move(pipeline);
    return preview;
  }
  return indexed(std::move(pipeline), fingerprint.get(), input.source, options);
}

ImportPreview previewConvertedSwagger(const SpecText& input, const PreviewOptions& options) {
  auto conversion = convertSwagger2(input.text.view());
  // No pipeline has run at this point, so the preview carries a default pipeline result and the
  // converter's message, or a generic one if it gave none.
  if (!conversion.ok) {
    ImportPreview preview;
    preview.error = conversion.errorMessage.empty() ? "Conversion failed" : conversion.errorMessage;
    return preview;
  }
  // Hash and pipeline both view the converted text inside `conversion`, so that string must not be
  // moved or changed before both finish. Only the warnings are moved out of it, further down.
  auto fingerprint = fingerprintOf(conversion.openapi3Content);
  // The string's unused capacity is passed as the readable space after the text: a size of 1000
  // with a capacity of 1500 gives 500.
  auto pipeline =
      runSpecPipeline(conversion.openapi3Content,
                      readingInPlace(options.pipeline, conversion.openapi3Content.capacity() -
                                                           conversion.openapi3Content.size()));
  if (pipeline.outcome == SpecOutcome::Failed) {
    ImportPreview preview;
    preview.pipeline = std::move(pipeline);
    preview.error = "Converted spec has errors that prevent import";
    preview.conversionWarnings = std::move(conversion.warnings);
    return preview;
  }
  // The fingerprint, and so the id, comes from the converted text, while the source still
  // describes what the user supplied.
  auto preview = indexed(std::move(pipeline), fingerprint.get(), input.source, options);
  preview.conversionWarnings = std::move(conversion.warnings);
  return preview;
}

namespace {

// What the dialog shows of an index before it is imported: its head and a few sums over its
// operations, never the operations themselves (megabytes for a big document).
Json previewIndexJson(const Json& index) {
  // An array searched linearly, not a set, so the types stay in the order they are first met.
  Json contentTypes = Json::array();
  std::int64_t bodyRequired = 0;
  std::int64_t requiredHeaders = 0;
  if (const auto* operations = member(index, "operations"); operations && operations->is_array()) {
    for (const auto& op : *operations) {
      if (const auto* body = member(op, "requestBody"); body && body->is_object()) {
        if (const auto* content = member(*body, "content"); content && content->is_object()) {
          for (const auto& [type, ignored] : content->items()) {
            if (std::find(contentTypes.begin(), contentTypes.end(), type) == contentTypes.end()) {
              contentTypes.push_back(type);
            }
          }
        }
        // The type is checked before get<bool>(), which throws on a non-boolean; a string "true"
        // is not counted.
        if (const auto* required = member(*body, "required"); required && required->is_boolean() &&
                                                               required->get<bool>()) {
          ++bodyRequired;
        }
      }
      const auto* parameters = member(op, "parameters");
      // Placed after the body sums, so an operation without parameters still counts towards those.
      if (parameters == nullptr || !parameters->is_array()) continue;
      const bool header = std::any_of(parameters->begin(), parameters->end(), [](const Json& p) {
        const auto* in = textMember(p, "in");
        const auto* required = member(p, "required");
        return in && *in == "header" && required && required->is_boolean() && required->get<bool>();
      });
      // Counts operations, not headers: one with two required header parameters adds 1.
      if (header) ++requiredHeaders;
    }
  }
  Json servers = Json::array();
  if (const auto* all = member(index, "servers"); all && all->is_array()) {
    for (const auto& server : *all) {
      if (servers.size() == 3) break;
      servers.push_back(server);
    }
  }
  Json head = Json::object();
  for (const char* key : {"displayName", "version", "stats"}) {
    // A key the index lacks is left out of the head instead of being sent as null.
    if (const auto* value = member(index, key)) head[key] = *value;
  }
  head["servers"] = std::move(servers);
  head["contentTypes"] = std::move(contentTypes);
  head["bodyRequired"] = bodyRequired;
  head["requiredHeaders"] = requiredHeaders;
  return head;
}

}  // namespace

Json previewJson(const ImportPreview& preview) {
  Json json = pipelineResultJson(preview.pipeline);
  // The normalised spec is in the index already; sending it twice doubles a big reply.
  json.erase("spec");
  if (preview.index) {
    const Json& index = preview.index->index;
    json["index"] = previewIndexJson(index);
    json["fingerprint"] = preview.index->fingerprint;
    // The dialog tags each scheme on its own, with the label an operation using it would get.
    Json auth = Json::object();
    if (const auto* schemes = member(index, "securitySchemes"); schemes && schemes->is_object()) {
      for (const auto& [name, scheme] : schemes->items()) {
        // Wraps the name as a one-scheme requirement, [{"name": []}], the shape summariseAuth
        // expects. An apiKey scheme sent in the query comes out as "API Key (query)".
        auth[name] = summariseAuth(Json::array({Json{{name, Json::array()}}}), *schemes);
      }
    }
    json["authSummaries"] = std::move(auth);
  }
  if (preview.error) json["error"] = *preview.error;
  // Written for every preview, whereas the error, the warnings and the index fields appear only
  // when there is something to report.
  json["swagger2Detected"] = preview.swagger2;
  if (!preview.conversionWarnings.empty()) json["conversionWarnings"] = preview.conversionWarnings;
  return json;
}

}  // namespace vorlent::specs

#pragma once

// The `request` slice: the request open in the editor, with its link back to the saved request
// it came from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/request.h"
#include "store/slice.h"

namespace vorlent::store {

// The query of a typed address as rows: pieces split on "&" (empty ones skipped), key and value
// split at the first "=", a piece without "=" a flag with a null value; "+" is a blank and
// percent escapes are decoded, a part that does not decode stays as typed; rows with an empty
// key are dropped. A leading "?" is ignored.
std::vector<model::KeyValueRow> parseQueryRows(std::string_view query);

// The names of the `{name}` placeholders in the path of a URL (before any "?"), in order of
// first appearance, each once; `{{variable}}` references are not placeholders.
std::vector<std::string> pathPlaceholders(std::string_view url);

// The media type of the first switched-on Content-Type row (any letter case, trimmed), lower
// case, cut at ";" and trimmed; nothing without one.
std::optional<std::string> declaredContentType(const std::vector<model::KeyValueRow>& headers);

// The one body mode besides "none" that a declared Content-Type allows; nothing when no type is
// declared and every mode is allowed.
std::optional<std::string> lockedBodyMode(const std::vector<model::KeyValueRow>& headers);

// GET and HEAD requests have no body in the editor.
bool methodTakesBody(std::string_view method);

// The body mode the request must have under the two locks above, when its own is not allowed.
std::optional<std::string> requiredBodyMode(const model::RequestSpec& request);

class RequestSlice : public TypedSlice<model::RequestSpec> {
 public:
  // The editor's fresh request, with an id made now.
  RequestSlice();

  [[nodiscard]] std::string_view key() const override { return "request"; }
  [[nodiscard]] bool persisted() const override { return true; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store

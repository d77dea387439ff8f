#pragma once

// Path parameters: the single-brace `{name}` segments of a URL's path, filled from the
// request's own `pathParams` rows rather than from an environment.
#include <string>
#include <string_view>
#include <vector>

#include "model/request.h"

namespace vorlent::engine {

// Every `{name}` in the URL before its "?", in order, repeats kept; `{{variable}}` references
// are not path parameters.
std::vector<std::string> pathParamNames(std::string_view url);

// The names of `pathParamNames` without an enabled row holding a non-empty value.
std::vector<std::string> findMissingPathParams(std::string_view url,
                                               const std::vector<model::KeyValueRow>& pathParams);

// "Missing path parameters: {a}, {b}": the refusal both the editor's send and the runner give.
std::string missingPathParamsMessage(const std::vector<std::string>& names);

// Replaces every `{key}` of each enabled row with a value by the value, percent-encoded as one
// URI component, so a value cannot add path segments or a query.
std::string applyPathParams(std::string_view url,
                            const std::vector<model::KeyValueRow>& pathParams);

}  // namespace vorlent::engine

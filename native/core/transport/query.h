#pragma once

// URL query text: building it from rows, reading it back, and cutting URLs at their query and
// fragment. Texts are UTF-8; percent-encoding works on their bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/request.h"

namespace vorlent::transport {

struct QueryOptions {
  // Leave out rows whose `enabled` is false (a missing flag counts as enabled).
  bool enabledOnly = true;
};

// Rows with a non-blank key, joined with "&" as key=value (each a percent-encoded URI
// component); a null value gives the bare key.
std::string buildQueryString(const std::vector<model::KeyValueRow>& rows,
                             QueryOptions options = {});

// The built query appended with "?" or, when the URL has a query already, "&". It goes before a
// fragment, because a query written after "#" would never reach the server.
std::string appendQueryString(std::string_view url, const std::vector<model::KeyValueRow>& rows,
                              QueryOptions options = {});

// Rows from query text (a leading "?" is ignored); "+" reads as a space. A piece that does not
// decode is kept as written. Every row is enabled; a piece without "=" has a null value.
std::vector<model::KeyValueRow> parseQueryString(std::string_view text);

// The URL up to its first "?".
std::string stripQuery(std::string_view url);
// The text after the first "?" up to the next "#"; empty without a "?".
std::string queryPart(std::string_view url);

}  // namespace vorlent::transport

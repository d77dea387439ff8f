/*
 * Finds and fills the `{name}` segments of a URL. The scan for names first hides `{{variable}}`
 * references so that their braces do not count, and the missing check filters the names it finds.
 * Replacement works on the whole URL text, row by row, and shares the test of a usable row with
 * the missing check.
 */
#include "engine/path_params.h"

#include <cstddef>

#include "platform/percent.h"

namespace vorlent::engine {

namespace {

// Hides each `{{...}}` reference behind a brace-free marker, so that its braces are not read as
// a path parameter while the text around it keeps its place.
std::string hideVariableReferences(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t pos = 0;
  while (pos < path.size()) {
    // Only a closed reference is hidden: "/{{host}}/{id}" becomes "/\x01/{id}". An unclosed "{{"
    // falls through and is copied one character at a time.
    if (path.compare(pos, 2, "{{") == 0) {
      std::size_t end = pos + 2;
      while (end < path.size() && path[end] != '}') ++end;
      if (end + 1 < path.size() && path[end + 1] == '}') {
        out += '\x01';
        pos = end + 2;
        continue;
      }
    }
    out += path[pos++];
  }
  return out;
}

// Without an enabled, non-empty value a row counts as missing and its token stays in the URL.
bool supplies(const model::KeyValueRow& row) {
  return row.isEnabled() && !row.valueText().empty();
}

}  // namespace

std::vector<std::string> pathParamNames(std::string_view url) {
  const std::string path = hideVariableReferences(url.substr(0, url.find('?')));
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < path.size()) {
    if (path[pos] != '{') {
      ++pos;
      continue;
    }
    // A name holds no brace of either kind, as the editor's path tab reads it: in "{a{b}" only
    // "b" is a parameter.
    std::size_t end = pos + 1;
    while (end < path.size() && path[end] != '}' && path[end] != '{') ++end;
    if (end < path.size() && path[end] == '}' && end > pos + 1) {
      names.push_back(path.substr(pos + 1, end - pos - 1));
      pos = end + 1;
    } else {
      // `end` is at least `pos + 1`, so the scan always advances, even on "{}". Stopping on an
      // inner "{" lets that brace start a new name.
      pos = end;
    }
  }
  return names;
}

std::vector<std::string> findMissingPathParams(std::string_view url,
                                               const std::vector<model::KeyValueRow>& pathParams) {
  std::vector<std::string> missing;
  for (std::string& name : pathParamNames(url)) {
    bool found = false;
    for (const model::KeyValueRow& row : pathParams) {
      // The first row with this key settles the answer.
      if (row.key == name) {
        found = supplies(row);
        break;
      }
    }
    if (!found) missing.push_back(std::move(name));
  }
  return missing;
}

std::string applyPathParams(std::string_view url,
                            const std::vector<model::KeyValueRow>& pathParams) {
  std::string out(url);
  // Rows are applied one after another to the growing result. Encoding turns braces in a value
  // into %7B and %7D, so an inserted value cannot form a token for a later row.
  for (const model::KeyValueRow& row : pathParams) {
    if (!supplies(row)) continue;
    const std::string token = "{" + row.key + "}";
    const std::string value =
        platform::percentEncode(row.valueText(), platform::PercentSet::Component);
    std::string replaced;
    std::size_t copied = 0;
    // For "/u/{id}" with the value "a b", `at` is 3, "/u/a%20b" is built and `copied` becomes 7. A
    // token has at least two characters, so `copied` still being 0 means that nothing matched.
    for (std::size_t at = out.find(token); at != std::string::npos; at = out.find(token, copied)) {
      replaced.append(out, copied, at - copied).append(value);
      copied = at + token.size();
    }
    if (copied == 0) continue;
    replaced.append(out, copied);
    out = std::move(replaced);
  }
  return out;
}

std::string missingPathParamsMessage(const std::vector<std::string>& names) {
  std::string out = "Missing path parameters: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "{" + names[i] + "}";
  }
  return out;
}

}  // namespace vorlent::engine

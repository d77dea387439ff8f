/*
 * Turns the JSON that the page passes to the file dialogs into checked option structs, and vets
 * links before the system opener sees them. Both dialog parsers share the helpers for texts and
 * filters, and stop at the first error with a text naming what was wrong. Missing optional values
 * become defaults, so a caller needs to handle just one failure path. The glob patterns for a
 * chooser are built separately from the parsed filters.
 */
#include "dialogs/dialog_options.h"

#include <algorithm>
#include <cctype>

#include "platform/text.h"

namespace vorlent::dialogs {

namespace {

using Json = nlohmann::ordered_json;

// A missing or null list means no filters, while one malformed entry fails the whole call.
// Unusable extensions are merely dropped, so a filter can end up with a name and no extensions.
// For example [".json", "tar.gz", "a/b", "."] becomes "json" and "tar.gz".
Result<std::vector<FileFilter>> readFilters(const Json& options) {
  std::vector<FileFilter> filters;
  if (!options.contains("filters") || options["filters"].is_null()) return filters;
  const Json& list = options["filters"];
  if (!list.is_array()) return Result<std::vector<FileFilter>>::failure("filters must be a list");
  for (const Json& entry : list) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        !entry.contains("extensions") || !entry["extensions"].is_array()) {
      return Result<std::vector<FileFilter>>::failure(
          "each filter needs a name and a list of extensions");
    }
    FileFilter filter{entry["name"].get<std::string>(), {}};
    for (const Json& extension : entry["extensions"]) {
      if (!extension.is_string()) {
        return Result<std::vector<FileFilter>>::failure("filter extensions must be texts");
      }
      std::string text = extension.get<std::string>();
      if (text.starts_with('.')) text.erase(0, 1);
      // A slash would let a pattern reach outside the folder the user browses.
      if (text.empty() || text.find('/') != std::string::npos) continue;
      filter.extensions.push_back(std::move(text));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Absent, null and empty text give the same empty string, which the dialog commands take as a cue
// for their own default title or name.
Result<std::string> optionalText(const Json& options, const char* key) {
  if (!options.contains(key) || options[key].is_null()) return std::string();
  if (!options[key].is_string())
    return Result<std::string>::failure(std::string(key) + " must be a text");
  return options[key].get<std::string>();
}

}  // namespace

Result<OpenDialogOptions> parseOpenDialogOptions(const Json& options) {
  if (!options.is_object()) return Result<OpenDialogOptions>::failure("options must be an object");
  OpenDialogOptions parsed;
  if (options.contains("directory") && !options["directory"].is_null()) {
    if (!options["directory"].is_boolean()) {
      return Result<OpenDialogOptions>::failure("directory must be true or false");
    }
    parsed.directory = options["directory"].get<bool>();
  }
  // Just a literal true is refused here; false, null or a value of another type passes and means a
  // single pick.
  if (options.contains("multiple") && options["multiple"].is_boolean() &&
      options["multiple"].get<bool>()) {
    return Result<OpenDialogOptions>::failure("picking several files at once is not supported");
  }
  auto title = optionalText(options, "title");
  if (!title) return Result<OpenDialogOptions>(title.error());
  parsed.title = *title;
  auto filters = readFilters(options);
  if (!filters) return Result<OpenDialogOptions>(filters.error());
  parsed.filters = std::move(*filters);
  return parsed;
}

Result<SaveDialogOptions> parseSaveDialogOptions(const Json& options) {
  if (!options.is_object()) return Result<SaveDialogOptions>::failure("options must be an object");
  SaveDialogOptions parsed;
  auto title = optionalText(options, "title");
  if (!title) return Result<SaveDialogOptions>(title.error());
  parsed.title = *title;
  auto defaultPath = optionalText(options, "defaultPath");
  if (!defaultPath) return Result<SaveDialogOptions>(defaultPath.error());
  parsed.defaultPath = *defaultPath;
  auto filters = readFilters(options);
  if (!filters) return Result<SaveDialogOptions>(filters.error());
  parsed.filters = std::move(*filters);
  return parsed;
}

Status checkOpenableLink(std::string_view link) {
  const auto colon = link.find(':');
  if (colon == std::string_view::npos) return Status::failure("Not a link: " + std::string(link));
  const std::string scheme = platform::toLowerAscii(link.substr(0, colon));
  const bool web = (scheme == "http" || scheme == "https") &&
                   link.substr(colon).starts_with("://") && link.size() > colon + 3;
  const bool mail = scheme == "mailto" && link.size() > colon + 1;
  if (!web && !mail) {
    return Status::failure("Only web and mail links can be opened, not '" + scheme + ":'");
  }
  // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and they would
  // be refused as control characters.
  if (std::any_of(link.begin(), link.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return Status::failure("The link contains control characters");
  }
  return okStatus();
}

// Expects extensions as readFilters leaves them: "json" gives "*.json", but ".json" would give
// "*..json".
std::vector<std::string> filterPatterns(const FileFilter& filter) {
  std::vector<std::string> patterns;
  patterns.reserve(filter.extensions.size());
  for (const std::string& extension : filter.extensions) patterns.push_back("*." + extension);
  return patterns;
}

}  // namespace vorlent::dialogs

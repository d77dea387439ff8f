#pragma once

// What the page asks of the file dialogs and the link opener, read and checked before any
// window opens, so a malformed call is refused with a clear text instead of a half-set dialog.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace vorlent::dialogs {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots
};

struct OpenDialogOptions {
  bool directory = false;
  std::string title;
  std::vector<FileFilter> filters;
};

struct SaveDialogOptions {
  std::string title;
  std::string defaultPath;  // a suggested file name, or a path whose folder is opened
  std::vector<FileFilter> filters;
};

Result<OpenDialogOptions> parseOpenDialogOptions(const nlohmann::ordered_json& options);
Result<SaveDialogOptions> parseSaveDialogOptions(const nlohmann::ordered_json& options);

// Only web and mail links go to the system's opener: anything else (file:, custom schemes,
// scripts) could start local programs on the page's say-so.
Status checkOpenableLink(std::string_view link);

// The glob patterns ("*.json") of one filter; extensions may come with or without a dot.
std::vector<std::string> filterPatterns(const FileFilter& filter);

}  // namespace vorlent::dialogs

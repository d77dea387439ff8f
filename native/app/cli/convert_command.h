#pragma once

// `vorlent convert`: one import or export format turned into another, from a file or standard
// input to standard output, with the same code the dialogs use. Pure C++ so that it runs
// before anything else of the program starts.
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "io/curl_import.h"
#include "io/postman.h"
#include "model/collection.h"

namespace vorlent::app {

struct ConvertOptions {
  std::string from = "auto";                  // a name of convertSourceNames()
  std::string to = "native";                  // "native", "dotenv", "curl" or "workspace"
  io::CurlShell shell = io::CurlShell::Unix;  // for `curl`
  std::string input;                          // a path, or "-" for standard input
  std::string workspaceDir;                   // for `workspace`: the folder to write
  std::vector<std::string> environmentFiles;  // for `workspace`: environments written beside
};

// `--from workspace` reads a workspace folder (FILE is its directory) instead of a file.
inline constexpr std::string_view kWorkspaceSource = "workspace";

// The accepted `--from` names, in the order the usage text lists them.
std::vector<std::string> convertSourceNames();

// A file as `--from auto` reads it: a collection (native, Postman, OpenAPI, cURL) or an
// environment (native, Postman, .env). `inputName` names a .env environment.
using ImportedFile = std::variant<model::Collection, io::ImportedEnvironment>;
Result<ImportedFile> readImportFile(const std::string& text, const std::string& inputName);

// The words after `convert`.
Result<ConvertOptions> parseConvertOptions(const std::vector<std::string>& args);

// Exit status 0 when something was converted and printed to `out`, 1 when nothing could be,
// 2 on a combination that can never work. Issues go to `err`, one a line.
int runConvert(const ConvertOptions& options, std::istream& in, std::ostream& out,
               std::ostream& err);

}  // namespace vorlent::app

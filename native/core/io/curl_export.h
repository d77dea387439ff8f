#pragma once

// Writing a request out as a `curl` command line for a POSIX shell, PowerShell or the Windows
// command prompt, and the texts of the cURL export files and the request preview.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "io/curl_import.h"
#include "model/collection.h"
#include "model/request.h"

namespace vorlent::io {

struct CurlExportOptions {
  bool multiLine = false;
  // Auto picks PowerShell on Windows and Unix elsewhere.
  CurlShell shell = CurlShell::Auto;
};

// PowerShell when the platform name contains "win" or the user-agent text "windows" (either
// case), Unix otherwise; the command prompt is only used when asked for.
CurlShell detectExportShell(std::string_view platform, std::string_view userAgent);

// The shell of the machine this runs on.
CurlShell defaultExportShell();

// One argument quoted for the shell so that it reaches curl unchanged.
std::string quoteCurlArgument(std::string_view text, CurlShell shell);

// A JSON body without white space; text that is not JSON is flattened onto one line.
std::string compactJsonBody(std::string_view body);

// Fails with "URL is required for generating cURL command" for an empty or blank URL.
Result<std::string> buildCurlCommand(const model::RequestSpec& request,
                                     CurlExportOptions options = {});

// A file to hand to the export file saver.
struct ExportFile {
  std::string fileName;
  std::string contents;
  std::string contentType;

  bool operator==(const ExportFile&) const = default;
};

// `<name>.sh` with the stored request (placeholders kept) as a multi-line Unix command; none
// when the request has no URL.
std::optional<ExportFile> exportRequestToCurl(const model::SavedRequest& request);

// `<name>_curl.sh` with a commented command per request, depth first; none when the
// collection holds no request.
std::optional<ExportFile> exportCollectionToCurl(const model::Collection& collection);

// The request preview panel's content for a request already resolved against the active
// environment. Sensitive header and query values come masked.
struct UnresolvedPlaceholder {
  std::string name;
  std::string location;
};

struct RequestPreviewInput {
  model::RequestSpec request;
  std::optional<std::string> environmentName;
  std::vector<UnresolvedPlaceholder> unresolved;
  CurlShell shell = CurlShell::Auto;
};

struct RequestPreview {
  std::vector<std::string> unresolvedLines;  // "{{name}} in <location>"
  std::string environment;                   // the name or "None Selected"
  std::string method;
  std::string url;  // "(empty)" when none
  std::string bodyType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::pair<std::string, std::string>> queryParams;
  std::string authType;  // upper case
  std::vector<std::pair<std::string, std::string>> authDetails;
  std::optional<std::string> body;  // none when no body is sent
  std::string curlCommand;
};

RequestPreview buildRequestPreview(const RequestPreviewInput& input);

// Masks the value of a header or parameter whose name suggests a credential.
std::string maskSensitiveValue(std::string_view name, std::string_view value);

}  // namespace vorlent::io

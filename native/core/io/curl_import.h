#pragma once

// Reading `curl` command lines, as copied from browsers, documentation and terminals, into
// request records. Nothing is run, read or expanded: whatever cannot be reproduced from the
// text alone becomes a coded issue.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/collection.h"
#include "model/request.h"

namespace vorlent::io {

// The quoting rules a command is read with. Unix is what browsers and documentation give;
// the Windows flavours are recognised by their continuation markers or caret-quoting when
// `Auto` is asked for.
enum class CurlShell { Auto, Unix, PowerShell, Cmd };

// One word of a command after quote removal. A word glued from quoted and bare pieces
// (`'it'\''s'`) is one word, as every shell reads it; `quoted` is then true and `quoteChar` the
// first quote used. `bareParts` are the unquoted pieces, the only text a shell would expand.
struct Token {
  std::string value;
  bool quoted = false;
  std::optional<char> quoteChar;
  std::vector<std::string> bareParts;

  bool operator==(const Token&) const = default;
};

enum class CurlSeverity { Error, Warning, Info };

// "error", "warning" or "info".
const char* severityName(CurlSeverity severity);

struct CurlIssue {
  CurlSeverity severity = CurlSeverity::Error;
  std::string code;
  std::string message;
  std::optional<std::string> trigger;
  // The 1-based number of the command within the input, once copied into a CurlImportResult.
  std::optional<int> line;

  bool operator==(const CurlIssue&) const = default;
};

// One -F part before it becomes a form row.
struct CurlFormPart {
  std::string name;
  std::string value;
  bool isFile = false;
  std::optional<std::string> fileName;
  std::optional<std::string> contentType;

  bool operator==(const CurlFormPart&) const = default;
};

// What the flags of one command said, before the body type and the name are worked out.
struct CurlParseState {
  std::string method = "GET";
  std::string url;
  std::vector<model::KeyValueRow> headers;
  std::optional<std::string> data;
  bool dataIsUrlEncoded = false;
  bool getFlag = false;
  std::vector<CurlFormPart> formData;
  bool hasFormData = false;
  model::AuthConfig auth;
  std::vector<CurlIssue> warnings;  // warning and info issues
  std::vector<CurlIssue> errors;
  // --json pieces: joined without a separator and sent with JSON content headers.
  bool jsonData = false;
  // The -T file: the request becomes an upload whose file the user picks.
  std::optional<std::string> uploadFile;
  // --url-query pieces, already encoded as curl encodes them, in order.
  std::vector<std::string> urlQuery;
  // Bookkeeping that keeps each flag's work constant however long the command is.
  bool formFileWarned = false;
  bool authorizationRowKept = false;
  // The row every -b string joins, as curl sends one Cookie header.
  std::optional<std::size_t> cookieRow;
};

struct ParsedCurlRequest {
  std::string id;
  std::string name;
  std::string method;
  std::string url;  // without query and fragment
  std::vector<model::KeyValueRow> headers;
  std::vector<model::KeyValueRow> params;
  std::string bodyType = "none";
  model::RequestBody body;
  model::AuthConfig auth;
  std::vector<CurlIssue> warnings;  // warning and info issues
  std::string originalCommand;
};

struct CurlImportStats {
  int total = 0;
  int successful = 0;
  int failed = 0;
  int withWarnings = 0;  // successful commands with any warning or info issue

  bool operator==(const CurlImportStats&) const = default;
};

struct CurlImportResult {
  std::vector<ParsedCurlRequest> requests;
  std::vector<CurlIssue> errors;    // one per failed command, or one for the whole input
  std::vector<CurlIssue> warnings;  // warning-severity issues of the successful commands
  CurlImportStats stats;
};

struct CurlImportOptions {
  CurlShell shell = CurlShell::Auto;
};

// Options that fail the command (none at present). Which options take a value, and which are
// applied, ignored or reported as not applied, is curl's own option table (curl_options.h).
const std::vector<std::string_view>& curlBlockedFlags();
const std::vector<std::string_view>& curlAcceptedMethods();

// After trimming, the text starts with `curl` or `curl.exe` (any case) and white space.
bool isCurlCommand(std::string_view text);

// The commands of a pasted text, continuation lines joined. With `Cmd` (or `Auto` on text that
// reads as the Windows command prompt's) caret continuations are joined too.
std::vector<std::string> splitCurlCommands(std::string_view text,
                                           CurlShell shell = CurlShell::Unix);

// The shell a command text is written for: caret quoting or continuations mean the command
// prompt, back-tick continuations PowerShell, anything else Unix.
CurlShell detectCurlShell(std::string_view text);

std::vector<Token> tokenizeCurlCommand(std::string_view command, CurlShell shell = CurlShell::Unix);

// The first shell expansion in the bare pieces of a word, as the issue for it; none when the
// word is safe to take literally.
std::optional<CurlIssue> checkShellExpansion(const Token& word);

CurlParseState parseCurlTokens(const std::vector<Token>& tokens);

// One command (numbered from 1 within its input): the request, or the error issue that made it
// fail, with the issue code as the error code.
Result<ParsedCurlRequest> parseCurlCommand(std::string_view command, int commandNumber,
                                           CurlShell shell = CurlShell::Unix);

CurlImportResult parseCurlInput(std::string_view text, CurlImportOptions options = {});

// The first command of the text as a request for the editor; fails with the first error's
// message when any command failed.
Result<model::RequestSpec> curlToRequestSpec(std::string_view text, CurlImportOptions options = {});

// The request record of a parsed command: the parsed id, no path parameters.
model::RequestSpec toRequestSpec(const ParsedCurlRequest& parsed);

// A SavedRequest with a new id and the parsed name, for collection imports.
model::SavedRequest toSavedRequest(const ParsedCurlRequest& parsed);

}  // namespace vorlent::io

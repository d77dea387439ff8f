/*
 * Turns a stored request into curl command text for a chosen shell and into the content of a
 * preview. buildCurlCommand gathers the words of the command in a list (program and URL, headers,
 * body, authentication), quoting values for the shell on the way, and joins them at the end. The
 * two file exports wrap that command in script text and fix the shell to Unix. buildRequestPreview
 * derives its own masked headers and parameters from the same request before it asks for the
 * command, so the authentication rules exist in both places and have to be changed together. No
 * state is kept between calls.
 */
#include "io/curl_export.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/tree.h"
#include "platform/base64.h"
#include "platform/percent.h"
#include "platform/text.h"
#include "transport/query.h"

namespace vorlent::io {

namespace {

using model::KeyValueRow;
using platform::containsIgnoreCase;
using platform::equalsIgnoreCase;
using platform::trim;

// The four white-space characters of the JSON grammar. Form feed and vertical tab are not among
// them, so they are not dropped as JSON white space.
bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// White space outside strings removed; the text of every value stays exactly as written, so
// large numbers and escapes survive unlike a parse-and-print would let them.
std::string minifyJson(std::string_view text) {
  // Expects text that nlohmann::json::accept has passed, as compactJsonBody checks. The quote
  // tracking below would take everything after an unclosed quote for string content and copy it
  // unchanged.
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      out.push_back(c);
      // The character after a backslash is copied without being looked at, so in "a\" b" the
      // escaped quote does not end the string and the blank behind it stays.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
      out.push_back(c);
    } else if (!isJsonSpace(c)) {
      out.push_back(c);
    }
  }
  return out;
}

// Treats backslash-n, -t and -r written as two characters: with `keep` they become the real
// control character, without it they vanish. A backslash before any other character, or at the
// very end, is copied as it stands.
std::string replaceEscapes(std::string_view text, bool keep) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      // '\0' means "none of the three"; no mapped character is zero, so it cannot be mistaken for
      // a result.
      const char real = next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : '\0';
      if (real != '\0') {
        if (keep) out.push_back(real);
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Three passes in a fixed order: written escapes go first, then real line breaks with the white
// space after them, then runs of blanks. For "a", a line break, four spaces and "b  c" the result
// is "ab c".
std::string flattenText(std::string_view body) {
  const std::string withoutEscapes = replaceEscapes(body, false);
  std::string noBreaks;
  noBreaks.reserve(withoutEscapes.size());
  for (std::size_t i = 0; i < withoutEscapes.size(); ++i) {
    if (withoutEscapes[i] == '\n') {
      while (i + 1 < withoutEscapes.size() && isJsonSpace(withoutEscapes[i + 1])) ++i;
      continue;
    }
    noBreaks.push_back(withoutEscapes[i]);
  }
  std::string out;
  out.reserve(noBreaks.size());
  for (std::size_t i = 0; i < noBreaks.size();) {
    const auto space = [](char c) {
      return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    };
    // Two or more blanks in a row, of whatever mix, become one space, while a lone tab stays a
    // tab. The branch moves the index past the whole run itself, which is why the loop header has
    // no increment.
    if (space(noBreaks[i]) && i + 1 < noBreaks.size() && space(noBreaks[i + 1])) {
      while (i < noBreaks.size() && space(noBreaks[i])) ++i;
      out.push_back(' ');
      continue;
    }
    out.push_back(noBreaks[i]);
    ++i;
  }
  return out;
}

const char* continuationMarker(CurlShell shell) {
  switch (shell) {
    case CurlShell::PowerShell:
      return " `";
    case CurlShell::Cmd:
      return " ^";
    case CurlShell::Auto:
    case CurlShell::Unix:
      break;
  }
  return " \\";
}

// Keeps buildCurlCommand from adding a second Content-Type next to the one in the rows. A disabled
// row does not count, since it is not written to the command either.
bool hasContentTypeRow(const std::vector<KeyValueRow>& headers) {
  for (const KeyValueRow& row : headers) {
    if (row.isEnabled() && !trim(row.key).empty() && equalsIgnoreCase(row.key, "content-type")) {
      return true;
    }
  }
  return false;
}

// Key and value are encoded separately, so an "&" or "=" inside them cannot pass for a separator.
// Rows a/1 and b/2 give "a=1&b=2". An enabled row with an empty key still adds "=", so the result
// is empty just when no row is enabled.
std::string urlEncodedBody(const std::vector<KeyValueRow>& rows) {
  std::string out;
  for (const KeyValueRow& row : rows) {
    if (!row.isEnabled()) continue;
    if (!out.empty()) out.push_back('&');
    out += platform::percentEncode(row.key, platform::PercentSet::Component) + "=" +
           platform::percentEncode(row.valueText(), platform::PercentSet::Component);
  }
  return out;
}

bool sendsBody(const model::RequestSpec& request) {
  return request.method != "GET" && request.method != "HEAD" && request.bodyType != "none";
}

// The key has a switch of its own beside the authentication type, so it can apply together with,
// say, bearer. Callers dereference auth.apiKey after a true result and rely on the null check made
// here.
bool apiKeyApplies(const model::AuthConfig& auth) {
  if (!auth.apiKey || auth.apiKey->key.empty() || auth.apiKey->value.empty()) return false;
  return auth.type == "apikey" || auth.isApiKeyEnabled();
}

// Whether a piece of the URL's query text already carries the row, as written or decoded.
bool pieceHoldsRow(std::string_view piece, const KeyValueRow& row) {
  // Without "=", eq is npos and substr takes the whole piece as the key, so "flag" matches a row
  // with key "flag" and an empty value.
  const std::size_t eq = piece.find('=');
  const std::string_view key = piece.substr(0, eq);
  const std::string_view value =
      eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
  if (key == row.key && value == row.valueText()) return true;
  const std::vector<KeyValueRow> decoded = transport::parseQueryString(piece);
  return decoded.size() == 1 && decoded[0].key == row.key &&
         decoded[0].valueText() == row.valueText();
}

// The URL with the enabled, keyed parameters appended. A request imported with its query both
// in the URL and as rows (Postman files hold both) has each parameter written once, as the URL
// has it, so neither repeated nor encoded a second time.
std::string urlWithParams(const model::RequestSpec& request) {
  const std::string query = transport::queryPart(request.url);
  if (query.empty()) return transport::appendQueryString(request.url, request.params);
  // Views into `query`, which has to stay alive and unchanged until the matching below is done.
  std::vector<std::string_view> pieces;
  for (std::string_view rest = query;;) {
    const std::size_t amp = rest.find('&');
    if (!rest.substr(0, amp).empty()) pieces.push_back(rest.substr(0, amp));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  // One piece answers for one row: with "x=1&x=1" in the URL and three equal rows, two are matched
  // and the third is appended. Without these marks, repeated parameters would collapse into one.
  std::vector<bool> taken(pieces.size(), false);
  std::vector<KeyValueRow> missing;
  for (const KeyValueRow& row : request.params) {
    bool found = false;
    if (row.isEnabled()) {
      for (std::size_t i = 0; i < pieces.size() && !found; ++i) {
        if (!taken[i] && pieceHoldsRow(pieces[i], row)) taken[i] = found = true;
      }
    }
    // Disabled rows land here without being looked up, so appendQueryString gets to decide about
    // them just as it does in the early return above.
    if (!found) missing.push_back(row);
  }
  return transport::appendQueryString(request.url, missing);
}

std::string shortToken(std::string_view token) {
  if (token.empty()) return "(empty)";
  return std::string(token.substr(0, 8)) + "***";
}

}  // namespace

CurlShell detectExportShell(std::string_view platform, std::string_view userAgent) {
  if (containsIgnoreCase(platform, "win") || containsIgnoreCase(userAgent, "windows")) {
    return CurlShell::PowerShell;
  }
  return CurlShell::Unix;
}

CurlShell defaultExportShell() {
#ifdef _WIN32
  // The choice is fixed when the program is built: "win32" contains "win" and gives PowerShell,
  // while the empty texts in the other branch match nothing and give Unix.
  return detectExportShell("win32", "");
#else
  return detectExportShell("", "");
#endif
}

std::string quoteCurlArgument(std::string_view text, CurlShell shell) {
  std::string out;
  out.reserve(text.size() + 8);
  switch (shell) {
    case CurlShell::PowerShell:
      out.push_back('"');
      for (const char c : text) {
        if (c == '`' || c == '"' || c == '$') out.push_back('`');
        out.push_back(c);
      }
      out.push_back('"');
      return out;
    case CurlShell::Cmd: {
      // Two readers see the argument: cmd first, which only tracks its own quote state and
      // acts on `&`, `|`, `<`... outside quotes, then curl.exe's runtime, which takes `\"` as a
      // quote inside an argument. Each inner quote flips cmd's state, so whatever falls outside
      // is caret-escaped; the closing quote is caret-escaped too when the inner quotes are odd,
      // so cmd is always outside quotes after the argument and no value can run a command.
      std::string runtime;
      // First pass, for the runtime: backslashes are held back until the next character is known,
      // since they are special only in front of a quote. There they double and one more escapes
      // the quote; before other characters they stay as they are.
      std::size_t backslashes = 0;
      for (const char c : text) {
        if (c == '\\') {
          ++backslashes;
          continue;
        }
        if (c == '"') {
          runtime.append(backslashes * 2 + 1, '\\');
        } else {
          runtime.append(backslashes, '\\');
        }
        backslashes = 0;
        runtime.push_back(c);
      }
      runtime.append(backslashes * 2, '\\');
      // Second pass, for cmd: a"b&c has become a\"b&c and comes out as "a\"b^&c^". The inner quote
      // puts cmd outside quotes, so both the "&" and the closing quote get a caret.
      bool cmdQuoted = true;
      out.push_back('"');
      for (const char c : runtime) {
        switch (c) {
          case '"':
            cmdQuoted = !cmdQuoted;
            out.push_back(c);
            break;
          case '%':
            out += "%%";
            break;
          case '^':
          case '&':
          case '|':
          case '<':
          case '>':
          case '(':
          case ')':
          case '!':
            if (!cmdQuoted) out.push_back('^');
            out.push_back(c);
            break;
          default:
            out.push_back(c);
        }
      }
      out += cmdQuoted ? "\"" : "^\"";
      return out;
    }
    case CurlShell::Auto:
    case CurlShell::Unix:
      break;
  }
  // Nothing is special between POSIX single quotes, but a single quote cannot stand there either.
  // The string is closed, an escaped quote added and the string opened again, so it's becomes
  // 'it'\''s'.
  out.push_back('\'');
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

std::string compactJsonBody(std::string_view body) {
  // Valid JSON is compacted as it stands, so "\n" escapes inside its strings stay escapes.
  if (nlohmann::json::accept(body)) return minifyJson(body);
  // A body whose line breaks were written as backslash-n between its tokens is not JSON as it
  // stands, but may be once they are real line breaks. If so, those breaks then vanish as white
  // space.
  const std::string unescaped = replaceEscapes(body, true);
  if (nlohmann::json::accept(unescaped)) return minifyJson(unescaped);
  return flattenText(body);
}

// Collects words in `parts`, where index 0 is the program with its method and index 1 the URL;
// headers, body and authentication follow. A blank URL is the one reason to fail.
Result<std::string> buildCurlCommand(const model::RequestSpec& request, CurlExportOptions options) {
  if (trim(request.url).empty()) {
    return Result<std::string>::failure("URL is required for generating cURL command");
  }
  // Auto is resolved before anything is quoted, so quoting, program name and line joins all go by
  // the same shell.
  const CurlShell shell = options.shell == CurlShell::Auto ? defaultExportShell() : options.shell;
  const auto quote = [shell](std::string_view text) { return quoteCurlArgument(text, shell); };

  std::vector<std::string> parts;
  // In Windows PowerShell plain "curl" is an alias of Invoke-WebRequest, which does not take these
  // options, so the program is named with its extension.
  const std::string program = shell == CurlShell::Unix ? "curl" : "curl.exe";
  // `-X HEAD` would leave curl waiting for a body that never comes.
  parts.push_back(program + (request.method == "HEAD" ? " --head" : " -X " + request.method));
  std::string url = urlWithParams(request);
  parts.push_back(quote(url));

  for (const KeyValueRow& row : request.headers) {
    // A row without a name would come out as ": value", which is no header.
    if (!row.isEnabled() || trim(row.key).empty()) continue;
    parts.push_back("-H " + quote(row.key + ": " + row.valueText()));
  }

  const model::RequestBody& body = request.body;
  if (sendsBody(request)) {
    const bool contentTypeRow = hasContentTypeRow(request.headers);
    if (request.bodyType == "json") {
      parts.push_back("-d " + quote(compactJsonBody(body.json)));
      // -d alone makes curl declare a form body, so JSON has to name its type. With a row that
      // already does so, the header would be sent twice.
      if (!contentTypeRow) parts.push_back("-H " + quote("Content-Type: application/json"));
    } else if (request.bodyType == "form-data") {
      for (const model::FormDataRow& row : body.formData) {
        if (!row.isEnabled()) continue;
        // curl takes "@" after the "=" as a file to upload: key f with value a.txt gives f=@a.txt
        // for a file row and f=a.txt for a text row. No Content-Type is added, because curl writes
        // the multipart type itself together with its boundary.
        parts.push_back("-F " + quote(row.key + "=" + (row.isFile() ? "@" : "") + row.value));
      }
    } else if (request.bodyType == "x-www-form-urlencoded") {
      const std::string encoded = urlEncodedBody(body.urlencoded);
      const bool anyEnabled = std::any_of(body.urlencoded.begin(), body.urlencoded.end(),
                                          [](const KeyValueRow& row) { return row.isEnabled(); });
      if (anyEnabled) {
        parts.push_back("-d " + quote(encoded));
        if (!contentTypeRow) {
          parts.push_back("-H " + quote("Content-Type: application/x-www-form-urlencoded"));
        }
      }
    } else if (request.bodyType == "raw") {
      std::string raw;
      for (const char c : body.raw) {
        if (c == '\n') {
          raw += "\\n";
        } else if (c != '\r') {
          raw.push_back(c);
        }
      }
      parts.push_back("-d " + quote(raw));
    } else if (request.bodyType == "binary" && !body.binaryPath.empty()) {
      // --data-binary sends the file byte for byte, where -d would strip its line breaks.
      parts.push_back("--data-binary " + quote("@" + body.binaryPath));
    }
  }

  const model::AuthConfig& auth = request.auth;
  if (auth.type == "basic") {
    if (auth.basicAuthModeOrDefault() == "encoded" && auth.basicAuthToken &&
        !auth.basicAuthToken->empty()) {
      // The stored token is already encoded and goes out as it is; with -u curl does the encoding
      // itself.
      parts.push_back("-H " + quote("Authorization: Basic " + *auth.basicAuthToken));
    } else if (auth.basicAuth) {
      parts.push_back("-u " + quote(auth.basicAuth->username + ":" + auth.basicAuth->password));
    }
  } else if (auth.type == "bearer" && auth.bearerToken && !auth.bearerToken->empty()) {
    parts.push_back("-H " + quote("Authorization: Bearer " + *auth.bearerToken));
  } else if (auth.type == "oauth2" && auth.oauth2 && !auth.oauth2->accessToken.empty()) {
    const std::string type = auth.oauth2->tokenType.empty() ? "Bearer" : auth.oauth2->tokenType;
    parts.push_back("-H " + quote("Authorization: " + type + " " + auth.oauth2->accessToken));
  }

  // Stands outside the chain above, so an enabled key is written in addition to basic, bearer or
  // oauth2.
  if (apiKeyApplies(auth)) {
    const model::ApiKeyAuth& key = *auth.apiKey;
    if (key.in == "header") {
      parts.push_back("-H " + quote(key.key + ": " + key.value));
    } else if (key.in == "query") {
      KeyValueRow row;
      row.key = key.key;
      row.value = key.value;
      url = transport::appendQueryString(url, {row});
      // Relies on the URL being the second word; pushing another word before it would make this
      // line overwrite the wrong one.
      parts[1] = quote(url);
    } else if (key.in == "cookie") {
      parts.push_back("-b " + quote(key.key + "=" + key.value));
    }
  }
  parts.push_back("--compressed");

  std::string separator = " ";
  if (options.multiLine) {
    // The marker has to be the last thing on its line, so the break follows it directly.
    separator =
        std::string(continuationMarker(shell)) + "\n" + (shell == CurlShell::Unix ? "  " : "");
  }
  std::string command;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) command += separator;
    command += parts[i];
  }
  return command;
}

std::optional<ExportFile> exportRequestToCurl(const model::SavedRequest& request) {
  // A URL of blanks passes this test and is refused by buildCurlCommand, with the same outcome.
  if (request.request.url.empty()) return std::nullopt;
  auto command = buildCurlCommand(request.request, {true, CurlShell::Unix});
  if (!command) return std::nullopt;
  const std::string name = request.name.empty() ? "request" : request.name;
  return ExportFile{name + ".sh", std::move(*command), "text/plain"};
}

std::optional<ExportFile> exportCollectionToCurl(const model::Collection& collection) {
  const std::vector<const model::SavedRequest*> requests = model::requestsIn(collection.items);
  if (requests.empty()) return std::nullopt;
  // Written before the commands are built, so the total counts the requests found, including those
  // skipped below. If all are skipped, the file holds this header alone.
  std::string text = "#!/bin/bash\n# " + collection.name + "\n# Exported from Vorlent\n" +
                     "# Total requests: " + std::to_string(requests.size()) + "\n\n";
  std::vector<std::string> blocks;
  for (const model::SavedRequest* saved : requests) {
    if (saved->request.url.empty()) continue;
    // The shell is fixed to match the #!/bin/bash line, whatever machine the export runs on.
    auto command = buildCurlCommand(saved->request, {true, CurlShell::Unix});
    if (!command) continue;
    blocks.push_back("# " + saved->name + "\n" + *command);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) text += "\n\n";
    text += blocks[i];
  }
  const std::string name = collection.name.empty() ? "collection" : collection.name;
  return ExportFile{name + "_curl.sh", std::move(text), "text/plain"};
}

// A mark may stand anywhere in the name, so "X-Auth-Token" is caught by "token". Values of more
// than ten characters keep their first eight, so "Bearer abc123" shows as "Bearer a***"; shorter
// ones are hidden whole.
std::string maskSensitiveValue(std::string_view name, std::string_view value) {
  static constexpr std::string_view kMarks[] = {"authorization", "api-key",  "x-api-key", "apikey",
                                                "token",         "password", "secret"};
  bool sensitive = false;
  for (const std::string_view mark : kMarks)
    sensitive = sensitive || containsIgnoreCase(name, mark);
  if (!sensitive) return std::string(value);
  if (value.size() > 10) return std::string(value.substr(0, 8)) + "***";
  return "***";
}

// Headers are gathered in the order rows, authentication, API key, default type, so that later
// sources can replace earlier ones through setHeader. The command at the end is built from the
// request itself, not from these lists.
RequestPreview buildRequestPreview(const RequestPreviewInput& input) {
  const model::RequestSpec& request = input.request;
  RequestPreview preview;
  for (const UnresolvedPlaceholder& missing : input.unresolved) {
    preview.unresolvedLines.push_back("{{" + missing.name + "}} in " + missing.location);
  }
  preview.environment = input.environmentName.value_or("None Selected");
  preview.method = request.method;
  const std::string url = urlWithParams(request);
  preview.url = url.empty() ? "(empty)" : url;
  preview.bodyType = request.bodyType;

  // A later header of the same name replaces the earlier one, in its first place.
  const auto setHeader = [&](const std::string& name, const std::string& value) {
    for (auto& entry : preview.headers) {
      if (entry.first == name) {
        entry.second = value;
        return;
      }
    }
    preview.headers.emplace_back(name, value);
  };
  for (const KeyValueRow& row : request.headers) {
    if (row.isEnabled() && !trim(row.key).empty()) setHeader(row.key, row.valueText());
  }
  const model::AuthConfig& auth = request.auth;
  if (auth.type == "basic") {
    if (auth.basicAuthModeOrDefault() == "encoded") {
      if (auth.basicAuthToken && !auth.basicAuthToken->empty()) {
        setHeader("Authorization", "Basic " + *auth.basicAuthToken);
      }
    } else {
      const model::BasicAuth credentials = auth.basicAuthOrDefault();
      if (!credentials.username.empty() && !credentials.password.empty()) {
        // The command leaves this encoding to curl's -u; the preview shows the finished header and
        // has to do it here.
        setHeader("Authorization", "Basic " + platform::base64Encode(credentials.username + ":" +
                                                                     credentials.password));
      }
    }
  } else if (auth.type == "bearer" && auth.bearerToken && !auth.bearerToken->empty()) {
    setHeader("Authorization", "Bearer " + *auth.bearerToken);
  } else if (auth.type == "oauth2" && auth.oauth2 && !auth.oauth2->accessToken.empty()) {
    const std::string type = auth.oauth2->tokenType.empty() ? "Bearer" : auth.oauth2->tokenType;
    setHeader("Authorization", type + " " + auth.oauth2->accessToken);
  }
  const bool apiKeyOn = apiKeyApplies(auth);
  if (apiKeyOn && auth.apiKey->in == "header") setHeader(auth.apiKey->key, auth.apiKey->value);
  const bool namedContentType =
      std::any_of(preview.headers.begin(), preview.headers.end(),
                  [](const auto& entry) { return entry.first == "Content-Type"; });
  if (!namedContentType) {
    const std::string& m = request.method;
    if (request.bodyType == "json" && (m == "POST" || m == "PUT" || m == "PATCH")) {
      setHeader("Content-Type", "application/json");
    } else if (request.bodyType == "x-www-form-urlencoded") {
      setHeader("Content-Type", "application/x-www-form-urlencoded");
    } else if (request.bodyType == "form-data") {
      setHeader("Content-Type", "multipart/form-data");
    }
  }
  // Masking waits until the list is complete, as a value set after it would go in unmasked.
  for (auto& entry : preview.headers) entry.second = maskSensitiveValue(entry.first, entry.second);

  for (const KeyValueRow& row : request.params) {
    if (row.isEnabled() && !trim(row.key).empty()) {
      preview.queryParams.emplace_back(row.key, maskSensitiveValue(row.key, row.valueText()));
    }
  }
  if (apiKeyOn && auth.apiKey->in == "query") {
    preview.queryParams.emplace_back(auth.apiKey->key,
                                     maskSensitiveValue(auth.apiKey->key, auth.apiKey->value));
  }

  preview.authType = platform::toLowerAscii(auth.type);
  for (char& c : preview.authType) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  auto& details = preview.authDetails;
  if (auth.type == "basic") {
    const bool encoded = auth.basicAuthModeOrDefault() == "encoded";
    details.emplace_back("Input Mode", encoded ? "Pre-encoded" : "Credentials");
    if (encoded) {
      details.emplace_back("Token", shortToken(auth.basicAuthToken.value_or("")));
    } else {
      const model::BasicAuth credentials = auth.basicAuthOrDefault();
      details.emplace_back("Username",
                           credentials.username.empty() ? "(empty)" : credentials.username);
      details.emplace_back("Password", credentials.password.empty() ? "(empty)" : "***");
    }
  } else if (auth.type == "bearer") {
    details.emplace_back("Token", shortToken(auth.bearerToken.value_or("")));
  } else if (auth.type == "oauth2") {
    const model::OAuth2Auth oauth = auth.oauth2OrDefault();
    details.emplace_back("Token Type", oauth.tokenType.empty() ? "(empty)" : oauth.tokenType);
    details.emplace_back("Access Token", shortToken(oauth.accessToken));
  }
  details.emplace_back("API Key", auth.isApiKeyEnabled() ? "Enabled" : "Disabled");
  if (auth.isApiKeyEnabled()) {
    const model::ApiKeyAuth key = auth.apiKeyOrDefault();
    details.emplace_back("Key", key.key.empty() ? "(empty)" : key.key);
    details.emplace_back("Placement", key.in);
  }

  // The body stays unset for "binary", where the request holds a path and not the content.
  if (sendsBody(request) && request.bodyType != "binary") {
    const model::RequestBody& body = request.body;
    if (request.bodyType == "json") {
      preview.body = body.json;
    } else if (request.bodyType == "raw") {
      preview.body = body.raw;
    } else if (request.bodyType == "x-www-form-urlencoded") {
      preview.body = urlEncodedBody(body.urlencoded);
    } else if (request.bodyType == "form-data") {
      std::string lines;
      for (const model::FormDataRow& row : body.formData) {
        if (!lines.empty()) lines.push_back('\n');
        lines += row.key + ": " + (row.isFile() ? "[File]" : row.value);
      }
      preview.body = std::move(lines);
    }
  }

  const CurlShell shell = input.shell == CurlShell::Auto ? defaultExportShell() : input.shell;
  auto command = buildCurlCommand(request, {true, shell});
  // Starts with "#", so the text is a comment in a POSIX shell or PowerShell if it is pasted
  // there.
  preview.curlCommand = command ? std::move(*command) : "# Enter a URL to generate cURL command";
  return preview;
}

}  // namespace vorlent::io

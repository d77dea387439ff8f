// Interpreting the words of a curl command and turning them into a request.
#include "io/curl_import.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "io/curl_options.h"
#include "model/id.h"
#include "platform/percent.h"
#include "platform/text.h"

namespace vorlent::io {

namespace {

using model::KeyValueRow;
using platform::equalsIgnoreCase;
using platform::toLowerAscii;

// Compares the exact text, so applyMethod brings the method to upper case before it asks.
bool contains(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Does not say which command the issue belongs to; parseCurlInput sets the line afterwards.
CurlIssue issue(CurlSeverity severity, std::string code, std::string message,
                std::optional<std::string> trigger = std::nullopt) {
  return CurlIssue{severity, std::move(code), std::move(message), std::move(trigger), std::nullopt};
}

std::string quotedText(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

// A malformed escape (a lone "%" is common in pasted URLs) keeps the piece as written, so one
// bad escape loses nothing.
std::string decodeQueryPiece(std::string_view text) {
  return platform::percentDecodeOrKeep(text, platform::PlusSign::Literal);
}

// In form data "+" stands for a space, in a query piece it stays a plus: "a+b" gives "a b" here
// and "a+b" above.
std::string decodeFormPiece(std::string_view text) {
  return platform::percentDecodeOrKeep(text, platform::PlusSign::Space);
}

// Splits before anything is decoded, so an encoded "&" or "=" stays part of its value. Empty
// pieces are passed over: "a=1&&b=2" gives two rows. The decoder is a parameter because query and
// form text read "+" differently.
template <typename Decode>
std::vector<KeyValueRow> splitPairs(std::string_view text, Decode decode) {
  std::vector<KeyValueRow> rows;
  while (true) {
    const std::size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    if (!piece.empty()) {
      KeyValueRow row;
      const std::size_t eq = piece.find('=');
      // The first "=" parts key and value, so "a=b=c" gives "a" and "b=c". A piece without "=", or
      // with one in front, becomes the key as a whole and gets an empty value.
      if (eq != std::string_view::npos && eq > 0) {
        row.key = decode(piece.substr(0, eq));
        row.value = decode(piece.substr(eq + 1));
      } else {
        row.key = decode(piece);
        row.value = std::string();
      }
      row.enabled = true;
      rows.push_back(std::move(row));
    }
    // substr takes npos as "to the end", but npos + 1 is 0: without this exit remove_prefix would
    // remove nothing and the loop would repeat the last piece forever.
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return rows;
}

std::vector<KeyValueRow> decodeUrlEncodedPairs(std::string_view text) {
  return splitPairs(text, decodeFormPiece);
}

std::vector<KeyValueRow> decodeQueryPairs(std::string_view text) {
  return splitPairs(text, decodeQueryPiece);
}

KeyValueRow headerRow(std::string key, std::string value) {
  KeyValueRow row;
  row.key = std::move(key);
  row.value = std::move(value);
  row.enabled = true;
  return row;
}

// Returns the first match or null. The pointer leads into the vector and may dangle once a row is
// added or removed, so callers use it at once.
const KeyValueRow* findRow(const std::vector<KeyValueRow>& rows, std::string_view name) {
  const auto found = std::find_if(rows.begin(), rows.end(), [name](const KeyValueRow& row) {
    return equalsIgnoreCase(row.key, name);
  });
  return found == rows.end() ? nullptr : &*found;
}

// Authentication from any source replaces earlier authentication and Authorization rows, so
// the last one written wins.
void setAuth(CurlParseState& state, model::AuthConfig auth) {
  // Set by applyHeader when it keeps an Authorization row; without one the search through the
  // headers is spared.
  if (state.authorizationRowKept) {
    const auto isAuthorization = [](const KeyValueRow& row) {
      return equalsIgnoreCase(row.key, "authorization");
    };
    // cookieRow is an index, so it moves down by the number of rows removed in front of it,
    // counted while they are still there. With Authorization, X-A and Cookie in the list it goes
    // from 2 to 1.
    if (state.cookieRow) {
      const auto before = state.headers.begin() + static_cast<std::ptrdiff_t>(*state.cookieRow);
      *state.cookieRow -=
          static_cast<std::size_t>(std::count_if(state.headers.begin(), before, isAuthorization));
    }
    std::erase_if(state.headers, isAuthorization);
    state.authorizationRowKept = false;
  }
  state.auth = std::move(auth);
}

// "<scheme> <token>" with the scheme in any case and white space between; the token or none.
std::optional<std::string> schemeToken(std::string_view value, std::string_view scheme) {
  // The length test also guarantees that `rest` has a first character to look at. A blank after
  // the scheme is required: "bearer   abc" gives "abc", while "Bearerabc" gives none.
  if (value.size() <= scheme.size() || !platform::startsWithIgnoreCase(value, scheme)) {
    return std::nullopt;
  }
  std::string_view rest = value.substr(scheme.size());
  if (!platform::isAsciiSpace(rest.front())) return std::nullopt;
  while (!rest.empty() && platform::isAsciiSpace(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

void fileWarning(CurlParseState& state, const std::string& flag, const std::string& file,
                 const std::string& consequence) {
  state.warnings.push_back(issue(
      CurlSeverity::Warning, "FILE_REFERENCE",
      "File reference " + quotedText(file) + " in " + flag + " cannot be read; " + consequence,
      flag));
}

void applyHeader(CurlParseState& state, const std::string& flag, const std::string& value) {
  if (value.starts_with('@')) {
    fileWarning(state, flag, value.substr(1), "paste the headers directly.");
    return;
  }
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos || colon == 0) {
    state.warnings.push_back(
        issue(CurlSeverity::Warning, "INVALID_HEADER",
              "Invalid header format: " + quotedText(value) + ". Expected \"Key: Value\".", value));
    return;
  }
  // Cut at the first colon, so the value may hold more of them: "Host: a:80" gives "Host" and
  // "a:80".
  std::string name(platform::trim(std::string_view(value).substr(0, colon)));
  std::string headerValue(platform::trim(std::string_view(value).substr(colon + 1)));
  if (equalsIgnoreCase(name, "authorization")) {
    if (auto token = schemeToken(headerValue, "Bearer")) {
      model::AuthConfig auth;
      auth.type = "bearer";
      auth.bearerToken = std::move(*token);
      setAuth(state, std::move(auth));
      return;
    }
    if (auto token = schemeToken(headerValue, "Basic")) {
      model::AuthConfig auth;
      auth.type = "basic";
      auth.basicAuthToken = std::move(*token);
      // Marks the token as already encoded, so buildCurlCommand writes it back as it is and does
      // not look for a user and password.
      auth.basicAuthMode = "encoded";
      setAuth(state, std::move(auth));
      return;
    }
  }
  // Tells setAuth that there is a row to remove should later authentication replace it. The name
  // has to be compared before the next line moves it away.
  if (equalsIgnoreCase(name, "authorization")) state.authorizationRowKept = true;
  state.headers.push_back(headerRow(std::move(name), std::move(headerValue)));
}

// -d pieces join with "&"; --json pieces are concatenated as they are.
void appendData(CurlParseState& state, const std::string& piece, std::string_view separator) {
  // An empty first piece counts as data too, so "" followed by "a=1" with the "&" separator gives
  // "&a=1".
  if (state.data) {
    state.data->append(separator);
    state.data->append(piece);
  } else {
    state.data = piece;
  }
  // Data turns a GET into a POST; a method such as PUT given earlier is kept.
  if (state.method == "GET") state.method = "POST";
}

// The piece --data-urlencode and --url-query make of their value: `content`, `=content` and
// `name=content` encode the content only (curl takes the name as already encoded); `@file` and
// `name@file` name a file that cannot be read. None when nothing is added.
// A `name@file` or `<file` value. The --data-urlencode texts are the long-standing ones; other
// options are named in theirs.
void keyFileWarning(CurlParseState& state, const std::string& flag, const std::string& file,
                    const std::string& name, const std::string& value) {
  const bool urlEncode = flag == "--data-urlencode";
  state.warnings.push_back(issue(CurlSeverity::Warning, "FILE_REFERENCE",
                                 "File reference " + quotedText(file) + " for key " +
                                     quotedText(name) + (urlEncode ? "" : " in " + flag) +
                                     " cannot be read. Replace with actual value.",
                                 urlEncode ? value : flag));
}

std::optional<std::string> urlEncodedPiece(CurlParseState& state, const std::string& flag,
                                           const std::string& value) {
  const auto encode = [](std::string_view text) {
    return platform::percentEncode(text, platform::PercentSet::Component);
  };
  // Hides the function of the same name inside this body, so the calls below produce the text that
  // names the key.
  const auto fileWarning = [&](const std::string& file, const std::string& name) {
    keyFileWarning(state, flag, file, name, value);
  };
  if (value.starts_with('@')) {
    const bool urlEncode = flag == "--data-urlencode";
    state.warnings.push_back(issue(CurlSeverity::Warning, "FILE_REFERENCE",
                                   "File reference " + quotedText(value) +
                                       (urlEncode ? "" : " in " + flag) +
                                       " cannot be read. Paste the file contents directly.",
                                   urlEncode ? value : flag));
    // With no piece to add, the caller leaves data and method as they were.
    return std::nullopt;
  }
  const std::size_t at = value.find('@');
  const std::size_t eq = value.find('=');
  // An "@" before the first "=" makes the front a name and the rest a file, so "a@b" gives "a=",
  // while "a=b@c" goes on to the content case. The key is kept with an empty value, ready to be
  // filled in.
  if (at != std::string::npos && at > 0 && (eq == std::string::npos || at < eq)) {
    const std::string name = value.substr(0, at);
    fileWarning(value.substr(at + 1), name);
    return name + "=";
  }
  // compare allows a start equal to the length, so "name=" with nothing behind it is no error and
  // simply does not match.
  if (eq != std::string::npos && value.compare(eq + 1, 1, "@") == 0) {
    const std::string name = value.substr(0, eq);
    fileWarning(value.substr(eq + 2), name);
    return name + "=";
  }
  // "=a b" loses its sign and the rest is encoded; "q=a b" keeps "q=" as written and encodes just
  // "a b".
  if (eq == 0) return encode(std::string_view(value).substr(1));
  if (eq != std::string::npos) {
    return value.substr(0, eq + 1) + encode(std::string_view(value).substr(eq + 1));
  }
  return encode(value);
}

// Removes a ";<name>=..." segment (name in any case) up to the next ";" and gives its value.
std::optional<std::string> takeSegment(std::string& text, std::string_view name) {
  // Lower-casing ASCII keeps the length, so a position found in `lower` holds in `text`. `name`
  // has to be passed in lower case, or it cannot match.
  const std::string lower = toLowerAscii(text);
  const std::string marker = ";" + std::string(name) + "=";
  const std::size_t start = lower.find(marker);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t valueStart = start + marker.size();
  // From "a.png;type=image/png;filename=b.png" the name "type" takes "image/png" and leaves
  // "a.png;filename=b.png". The caller can therefore take several segments one after the other, in
  // whatever order they were written.
  std::size_t end = text.find(';', valueStart);
  if (end == std::string::npos) end = text.size();
  std::string segmentValue = text.substr(valueStart, end - valueStart);
  text.erase(start, end - start);
  return segmentValue;
}

// `literal` is --form-string: the content is text as written, with no file or type syntax.
void applyForm(CurlParseState& state, const std::string& flag, const std::string& value,
               bool literal) {
  CurlFormPart part;
  const std::size_t eq = value.find('=');
  // With no name in front of a "=", the whole value becomes the content of a nameless part.
  if (eq == std::string::npos || eq == 0) {
    part.value = value;
  } else {
    part.name = value.substr(0, eq);
    std::string content = value.substr(eq + 1);
    if (literal) {
      part.value = std::move(content);
    } else if (content.starts_with('@')) {
      std::string path = content.substr(1);
      part.isFile = true;
      // Both segments have to be cut out before a file name is derived. In
      // "dir/a.png;type=image/png" the last slash belongs to the type, and the name would come out
      // as "png" instead of "a.png".
      part.contentType = takeSegment(path, "type");
      part.fileName = takeSegment(path, "filename");
      if (!part.fileName) {
        const std::size_t slash = path.find_last_of("/\\");
        part.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
      }
      // One warning serves the whole command, however many file parts it has.
      if (!state.formFileWarned) {
        state.formFileWarned = true;
        state.warnings.push_back(
            issue(CurlSeverity::Warning, "FORM_FILE_PLACEHOLDER",
                  "File parts imported as placeholders; select files in UI to send.", flag));
      }
    } else {
      part.contentType = takeSegment(content, "type");
      if (content.starts_with('<')) {
        // curl sends the file's contents as the value; the text stays as a visible reminder.
        keyFileWarning(state, flag, content.substr(1), part.name, value);
      }
      part.value = std::move(content);
    }
  }
  state.formData.push_back(std::move(part));
  state.hasFormData = true;
  if (state.method == "GET") state.method = "POST";
}

void applyCookie(CurlParseState& state, const std::string& flag, const std::string& value) {
  // Without "=" curl reads the value as a cookie file.
  if (value.find('=') == std::string::npos) {
    if (!value.empty()) fileWarning(state, flag, value, "no cookies are sent from it.");
    return;
  }
  // Later -b values join the row of the first, so "a=1" and "b=2" give one header "a=1; b=2". The
  // row is remembered by index, since adding headers can move the rows in memory.
  if (state.cookieRow) {
    // Appended in place: a command of many -b options costs in proportion to its length.
    std::optional<std::string>& joined = state.headers[*state.cookieRow].value;
    if (!joined) joined.emplace();
    joined->append("; ").append(value);
    return;
  }
  state.cookieRow = state.headers.size();
  state.headers.push_back(headerRow("Cookie", value));
}

// The letter case given does not matter, and the method is stored in capitals. The warning shows
// it as it was typed.
void applyMethod(CurlParseState& state, const std::string& value) {
  std::string upper = value;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (contains(curlAcceptedMethods(), upper)) {
    state.method = std::move(upper);
  } else {
    state.warnings.push_back(issue(CurlSeverity::Warning, "UNKNOWN_METHOD",
                                   "Unknown HTTP method " + quotedText(value) + ", using GET.",
                                   value));
  }
}

// An applied option with its value; `name` is the long name, `flag` the spelling used.
void applyValueOption(CurlParseState& state, std::string_view name, const std::string& flag,
                      const std::string& value) {
  if (name == "request") {
    applyMethod(state, value);
  } else if (name == "header") {
    applyHeader(state, flag, value);
  } else if (name == "data" || name == "data-binary" || name == "data-ascii" || name == "json") {
    // The body would come from a file that cannot be read here. This is an error, so
    // convertCommand refuses the whole command, where file references in -H, -b and -F leave a
    // warning and the import goes on.
    if (value.starts_with('@')) {
      state.errors.push_back(issue(CurlSeverity::Error, "FILE_REFERENCE",
                                   "File reference " + quotedText(value) + " in " + flag +
                                       " is not supported. Paste the file contents directly.",
                                   value));
      return;
    }
    if (name == "json") {
      // Remembered for addImpliedHeaders. The empty separator lets one document be spread over
      // several --json options.
      state.jsonData = true;
      appendData(state, value, "");
    } else {
      appendData(state, value, "&");
    }
  } else if (name == "data-raw") {
    appendData(state, value, "&");  // "@" has no meaning here
  } else if (name == "data-urlencode") {
    // A bare file reference yields no piece, and then neither data nor mark changes. The mark
    // makes buildBody read the data as form rows without testing its shape.
    if (auto piece = urlEncodedPiece(state, flag, value)) {
      appendData(state, *piece, "&");
      state.dataIsUrlEncoded = true;
    }
  } else if (name == "url-query") {
    // A leading "+" says that the rest is already encoded, so it is taken as it is, without the
    // sign.
    if (value.starts_with('+')) {
      state.urlQuery.push_back(value.substr(1));
    } else if (auto piece = urlEncodedPiece(state, flag, value)) {
      state.urlQuery.push_back(std::move(*piece));
    }
  } else if (name == "user") {
    // Split at the first colon: "u:p:q" gives user "u" and password "p:q". Without a colon substr
    // takes the whole value as the user, and the password is empty.
    const std::size_t colon = value.find(':');
    model::AuthConfig auth;
    auth.type = "basic";
    model::BasicAuth credentials;
    credentials.username = value.substr(0, colon);
    credentials.password = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    auth.basicAuth = std::move(credentials);
    setAuth(state, std::move(auth));
    // Info severity keeps this note on the request; parseCurlInput does not copy it into the
    // collected warnings.
    state.warnings.push_back(
        issue(CurlSeverity::Info, "CONVERTED_AUTH", "Converted -u to Basic auth.", flag));
  } else if (name == "oauth2-bearer") {
    model::AuthConfig auth;
    auth.type = "bearer";
    auth.bearerToken = value;
    setAuth(state, std::move(auth));
    state.warnings.push_back(issue(CurlSeverity::Info, "CONVERTED_AUTH",
                                   "Converted --oauth2-bearer to Bearer auth.", flag));
  } else if (name == "user-agent") {
    state.headers.push_back(headerRow("User-Agent", value));
  } else if (name == "referer") {
    state.headers.push_back(headerRow("Referer", value));
  } else if (name == "cookie") {
    applyCookie(state, flag, value);
  } else if (name == "url") {
    state.url = value;
  } else if (name == "form" || name == "form-string") {
    applyForm(state, flag, value, name == "form-string");
  } else if (name == "upload-file") {
    // Kept for convertCommand, which settles the final URL and the "binary" body type once all
    // options have been read.
    state.uploadFile = value;
    if (state.method == "GET") state.method = "PUT";
    fileWarning(state, flag, value, "select the file to upload in the editor.");
  }
}

void applySwitchOption(CurlParseState& state, std::string_view name) {
  if (name == "get") {
    // The flag is needed besides the method: in "-G -d a=1" the data comes later and turns the
    // method to POST, and buildBody puts GET back when it sees the flag.
    state.getFlag = true;
    state.method = "GET";
  } else if (name == "head") {
    state.method = "HEAD";
  }
  // --basic is what -u gives anyway.
}

// A guess by shape that parts an address from stray words. "shop.test" passes for its dot and
// "localhost:8080" for its host, while "foo" does not.
bool looksLikeUrl(const std::string& word) {
  if (word.find("://") != std::string::npos || word.starts_with("http")) return true;
  return !word.starts_with('-') &&
         (word.find('.') != std::string::npos || word.find("localhost") != std::string::npos ||
          word.find('/') != std::string::npos);
}

void applyPositional(CurlParseState& state, const std::string& word) {
  // Once a URL is set, by an earlier word or by --url, a further word gets the warning below even
  // if it looks like an address.
  if (state.url.empty() && looksLikeUrl(word)) {
    state.url = word;
    return;
  }
  // curl would make a transfer of every further word; the import keeps one request.
  state.warnings.push_back(issue(
      CurlSeverity::Warning, "EXTRA_ARGUMENT",
      "Argument " + quotedText(word) + " is not imported; only the first URL of a command is used.",
      word));
}

// The value of a single-letter option written in the same word (`-XPOST`, `-sH'X: 1'`): the
// rest of the word after `consumed` characters, with its bare pieces cut to match.
Token attachedValue(const Token& word, std::size_t consumed) {
  // In "-XPOST" two characters are consumed and "POST" is left. The first bare piece is cut as
  // well, so that checkShellExpansion sees the value without the option letters; a piece that does
  // not hold the full prefix is left alone.
  Token value;
  value.value = word.value.substr(consumed);
  value.quoted = word.quoted;
  value.quoteChar = word.quoteChar;
  value.bareParts = word.bareParts;
  const std::string prefix = word.value.substr(0, consumed);
  if (!value.bareParts.empty() && value.bareParts.front().starts_with(prefix)) {
    value.bareParts.front().erase(0, consumed);
  }
  return value;
}

// One option, found in the table or not; `value` is null when the command ends before it.
void applyOption(CurlParseState& state, const CurlOption* option, const std::string& flag,
                 const Token* value) {
  // The checks go from the flag to its value. A flag that is ignored or not applied returns before
  // its value is looked at, so a "$NAME" in that value cannot make the import fail.
  if (contains(curlBlockedFlags(), flag)) {
    state.errors.push_back(issue(CurlSeverity::Error, "BLOCKED_FLAG",
                                 "Flag " + quotedText(flag) +
                                     " is not supported. Form data uploads require a different "
                                     "approach.",
                                 flag));
    return;
  }
  if (option == nullptr) {
    state.warnings.push_back(issue(CurlSeverity::Warning, "UNKNOWN_FLAG",
                                   "Flag " + quotedText(flag) + " is not a curl option; ignored.",
                                   flag));
    return;
  }
  switch (option->use) {
    case CurlOptionUse::Ignored:
      state.warnings.push_back(
          issue(CurlSeverity::Warning, "IGNORED_FLAG",
                "Flag " + quotedText(flag) + " is ignored (not applicable to API client).", flag));
      return;
    case CurlOptionUse::NotApplied:
      state.warnings.push_back(
          issue(CurlSeverity::Warning, "UNSUPPORTED_FLAG",
                "Flag " + quotedText(flag) + " is not applied; the request is imported without it.",
                flag));
      return;
    case CurlOptionUse::Applied:
      break;
  }
  if (!option->takesValue) {
    applySwitchOption(state, option->longName);
    return;
  }
  // The error is stored and reading goes on; convertCommand reports the first one of the list.
  if (value == nullptr) {
    state.errors.push_back(issue(CurlSeverity::Error, "MISSING_VALUE",
                                 "Flag " + quotedText(flag) + " requires a value.", flag));
    return;
  }
  if (auto expansion = checkShellExpansion(*value)) {
    state.errors.push_back(std::move(*expansion));
    return;
  }
  applyValueOption(state, option->longName, flag, value->value);
}

// A word starting with "--": returns how many words it used.
std::size_t readLongOption(CurlParseState& state, const std::vector<Token>& tokens,
                           std::size_t at) {
  const std::string& flag = tokens[at].value;
  std::string_view name = std::string_view(flag).substr(2);
  const CurlOption* option = findLongCurlOption(name);
  // Looked up after the full name, so an option whose own name begins with "no-" is found first.
  // For an option that takes a value this form is not accepted and the flag ends up as unknown.
  if (option == nullptr && name.starts_with("no-")) {
    // Every switch can be turned off with "--no-"; off is what the import assumes anyway.
    const CurlOption* negated = findLongCurlOption(name.substr(3));
    if (negated != nullptr && !negated->takesValue) {
      state.warnings.push_back(
          issue(CurlSeverity::Warning, "IGNORED_FLAG",
                "Flag " + quotedText(flag) + " is ignored (not applicable to API client).", flag));
      return 1;
    }
  }
  if (option == nullptr && name.starts_with("expand-")) {
    // The value goes through curl's --variable expansion, which the import does not do.
    const CurlOption* expanded = findLongCurlOption(name.substr(7));
    if (expanded != nullptr && expanded->takesValue) {
      // Static, because applyOption receives a pointer to it. takesValue makes the next word count
      // as used, and NotApplied leads to the warning, so the placeholder name is not read.
      static constexpr CurlOption kExpanded{"expand", '\0', true, CurlOptionUse::NotApplied};
      option = &kExpanded;
    }
  }
  const bool hasValue = option != nullptr && option->takesValue;
  // The value is used up even for an option that is then ignored; left in place, it would be read
  // as the URL or an extra argument. An unknown option uses one word, as nothing tells whether a
  // value follows.
  const Token* value = hasValue && at + 1 < tokens.size() ? &tokens[at + 1] : nullptr;
  applyOption(state, option, flag, value);
  return value != nullptr ? 2 : 1;
}

// A word of single-letter options (`-sSL`, `-XPOST`, `-d` then its value in the next word).
std::size_t readShortOptions(CurlParseState& state, const std::vector<Token>& tokens,
                             std::size_t at) {
  const Token& word = tokens[at];
  // Starts behind the dash and goes letter by letter until one takes a value, which ends the word:
  // in "-sXPOST" the "s" is a switch and "X" gets "POST".
  for (std::size_t i = 1; i < word.value.size(); ++i) {
    const std::string flag = std::string("-") + word.value[i];
    const CurlOption* option = findShortCurlOption(word.value[i]);
    if (option == nullptr || !option->takesValue) {
      applyOption(state, option, flag, nullptr);
      continue;
    }
    // The rest of this word goes before the next word as the value. Just one word is used then;
    // the return is 2 when the following word had to serve.
    if (i + 1 < word.value.size()) {
      const Token value = attachedValue(word, i + 1);
      applyOption(state, option, flag, &value);
      return 1;
    }
    const Token* value = at + 1 < tokens.size() ? &tokens[at + 1] : nullptr;
    applyOption(state, option, flag, value);
    return value != nullptr ? 2 : 1;
  }
  return 1;
}

// --- Naming -----------------------------------------------------------------------------------

struct NameParts {
  // Lower case, without user information or port; an IPv6 address keeps its brackets.
  std::string host;
  // The path parts with "." and ".." resolved and empty parts left out.
  std::vector<std::string> segments;
};

std::optional<NameParts> nameParts(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = url.substr(0, colon);
  const auto schemeChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  };
  // A scheme starts with a letter and goes on with letters, digits, "+", "-" or ".". scheme[0]
  // exists because a colon at position 0 was refused above.
  if (!std::all_of(scheme.begin(), scheme.end(), schemeChar) ||
      !((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z'))) {
    return std::nullopt;
  }
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  // A backslash ends the host and parts the path like a slash, as browsers read web addresses.
  const std::size_t authorityEnd = rest.find_first_of("/?#\\");
  std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view path =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  // The last "@" ends the user part, so a password that holds an "@" does not end up in the host
  // and from there in the request's name.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // The colons inside an IPv6 address belong to the host, so the closing bracket decides where the
  // port begins: "[::1]:8080" gives "[::1]" and ":8080".
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    port = authority.substr(close + 1);
    if (!port.empty() && !port.starts_with(':')) return std::nullopt;
  } else if (const std::size_t portColon = authority.rfind(':');
             portColon != std::string_view::npos) {
    host = authority.substr(0, portColon);
    port = authority.substr(portColon);
  }
  // `port` still carries its colon here. An empty port, as in "host:", passes, since all_of is
  // true for an empty range.
  if (!port.empty()) {
    port.remove_prefix(1);
    if (!std::all_of(port.begin(), port.end(), platform::isAsciiDigit)) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  for (const char c : host) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == '<' || c == '>' || c == '^' || c == '|' ||
        c == '"' || c == 0x7F) {
      return std::nullopt;
    }
  }
  NameParts parts;
  parts.host = toLowerAscii(host);
  std::string_view remaining = path.substr(0, path.find_first_of("?#"));
  while (!remaining.empty()) {
    const std::size_t cut = remaining.find_first_of("/\\");
    const std::string_view segment = remaining.substr(0, cut);
    // "/a/./b/../c" ends as "a" and "c": "." is skipped and ".." takes back "b". A ".." with
    // nothing left to take back has no effect.
    if (segment == "..") {
      if (!parts.segments.empty()) parts.segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      parts.segments.emplace_back(segment);
    }
    if (cut == std::string_view::npos) break;
    remaining.remove_prefix(cut + 1);
  }
  return parts;
}

std::string requestName(const std::string& method, const std::string& url, int commandNumber) {
  const std::string full = url.starts_with("http") ? url : "https://" + url;
  const auto parts = nameParts(full);
  if (!parts) return "cURL Request " + std::to_string(commandNumber);
  if (parts->segments.empty()) return method + " " + parts->host;
  // The last two parts go into the name, so GET on /v1/users/42 gives "GET /users/42" and on
  // /users gives "GET /users". A URL without a path is named by its host.
  const std::size_t count = parts->segments.size();
  std::string tail = count == 1 ? parts->segments[0]
                                : parts->segments[count - 2] + "/" + parts->segments[count - 1];
  return method + " /" + tail;
}

// --- One command ------------------------------------------------------------------------------

CurlIssue invalidUrlIssue(const std::string& url) {
  // The hint is chosen by quoted keys found in the text. OpenAPI is tried first, because such
  // documents have an "info" key as well.
  std::string message = "Invalid URL in curl command: the argument is not a valid URL.";
  if (url.find("\"openapi\"") != std::string::npos ||
      url.find("\"swagger\"") != std::string::npos) {
    message +=
        " It looks like an OpenAPI specification — try switching to the OpenAPI import format.";
  } else if (url.find("\"info\"") != std::string::npos &&
             (url.find("\"item\"") != std::string::npos ||
              url.find("\"request\"") != std::string::npos)) {
    message += " It looks like a Postman collection — try switching to the Postman import format.";
  } else {
    message += " The URL appears to be a JSON/YAML document, not a web address.";
  }
  return issue(CurlSeverity::Error, "INVALID_URL", std::move(message));
}

// Picks one body type, the first that fits: -G data as parameters, form parts, no data,
// --data-urlencode, then the Content-Type row and last the shape of the data. out.headers and
// out.params have to be filled beforehand, as the type is looked up in one and rows are appended
// to the other. Form parts are moved out of the state.
void buildBody(CurlParseState& state, ParsedCurlRequest& out) {
  model::RequestBody& body = out.body;
  if (state.getFlag && state.data) {
    auto rows = decodeUrlEncodedPairs(*state.data);
    out.params.insert(out.params.end(), rows.begin(), rows.end());
    out.bodyType = "none";
    if (out.method != "HEAD") out.method = "GET";  // -I with -G still asks for the head only
    return;
  }
  if (state.hasFormData) {
    if (state.data) {
      // Goes to out.warnings, because convertCommand has already moved the state's own list there.
      out.warnings.push_back(issue(CurlSeverity::Warning, "MIXED_BODY_TYPES",
                                   "-d and -F used together; using multipart form data (-F).",
                                   "-F"));
    }
    out.bodyType = "form-data";
    for (CurlFormPart& part : state.formData) {
      model::FormDataRow row;
      row.key = std::move(part.name);
      row.type = part.isFile ? "file" : "text";
      // A file row gets no value, so the file has to be chosen again; its name and type stay on
      // the row.
      row.value = part.isFile ? std::string() : std::move(part.value);
      row.enabled = true;
      row.fileName = std::move(part.fileName);
      row.contentType = std::move(part.contentType);
      body.formData.push_back(std::move(row));
    }
    return;
  }
  if (!state.data) {
    out.bodyType = "none";
    return;
  }
  const std::string& data = *state.data;
  if (state.dataIsUrlEncoded) {
    out.bodyType = "x-www-form-urlencoded";
    body.urlencoded = decodeUrlEncodedPairs(data);
    return;
  }
  // Form rows are only made of data that reads as form fields: anything else is kept as
  // written, whatever type the header names, so the bytes curl would send are the bytes sent.
  const bool formLike = data.find('=') != std::string::npos && data.find('{') == std::string::npos;
  const KeyValueRow* contentType = findRow(out.headers, "content-type");
  if (contentType != nullptr) {
    const std::string type = toLowerAscii(contentType->valueText());
    // The declared JSON type is believed without testing the data, so a body that is not valid
    // JSON still becomes a "json" body.
    if (type.find("application/json") != std::string::npos) {
      out.bodyType = "json";
      body.json = data;
      return;
    }
    // Another type, such as text/plain, leads to JSON or raw text but not to form rows, even for
    // "a=1". A declared form type falls through to the same checks as a command without a type.
    if (type.find("application/x-www-form-urlencoded") == std::string::npos) {
      if (nlohmann::json::accept(data)) {
        out.bodyType = "json";
        body.json = data;
      } else {
        out.bodyType = "raw";
        body.raw = data;
      }
      return;
    }
  }
  // The SAX-based check keeps no tree and no recursion, so hostile nesting costs nothing.
  if (nlohmann::json::accept(data)) {
    out.bodyType = "json";
    body.json = data;
    return;
  }
  // Has to follow the JSON test, since a quoted JSON string such as "a=b" contains a "=" too.
  if (formLike) {
    out.bodyType = "x-www-form-urlencoded";
    body.urlencoded = decodeUrlEncodedPairs(data);
    return;
  }
  out.bodyType = "raw";
  body.raw = data;
}

// The headers curl adds on its own: --json asks for and declares JSON, other data is declared
// as a form unless the command names a type. They are rows so the request sends them too.
void addImpliedHeaders(const CurlParseState& state, ParsedCurlRequest& out) {
  const auto addUnlessGiven = [&out](const char* name, const char* value) {
    if (findRow(out.headers, name) == nullptr) out.headers.push_back(headerRow(name, value));
  };
  // --json brings its own pair in place of the form type. Multipart parts get no header here,
  // since their type would need a boundary and none is known at this point.
  if (state.jsonData) {
    addUnlessGiven("Content-Type", "application/json");
    addUnlessGiven("Accept", "application/json");
  } else if (state.data && !state.getFlag && !state.hasFormData) {
    addUnlessGiven("Content-Type", "application/x-www-form-urlencoded");
  }
}

// curl -T to a URL that names no file uploads to the file's own name there.
std::string uploadUrl(const std::string& url, const std::string& file) {
  // The file's last path part is added to a URL that has no path or ends in "/": "dir/a.txt" sent
  // to ".../up/" gives ".../up/a.txt", while ".../up/b" stays as it is. "-" means standard input
  // and so offers no name.
  const std::size_t slash = file.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (name.empty() || name == "-" || name == ".") return url;
  const std::size_t scheme = url.find("://");
  // The search starts behind "://", whose slashes would otherwise pass for the start of a path.
  const std::size_t pathStart = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (pathStart == std::string::npos)
    return url + "/" + platform::percentEncode(name, platform::PercentSet::Component);
  if (url.ends_with('/'))
    return url + platform::percentEncode(name, platform::PercentSet::Component);
  return url;
}

// Takes one command through words, state and checks to a request, and the first error ends it
// without one. The later steps depend on their order: headers and URL parameters come before
// buildBody, implied headers after it, and the name last, when method and URL are final.
std::variant<ParsedCurlRequest, CurlIssue> convertCommand(std::string_view command,
                                                          int commandNumber, CurlShell shell) {
  const std::vector<Token> tokens = tokenizeCurlCommand(command, shell);
  if (tokens.empty()) return issue(CurlSeverity::Error, "EMPTY_COMMAND", "Empty curl command");
  CurlParseState state = parseCurlTokens(tokens);
  if (!state.errors.empty()) return std::move(state.errors.front());
  if (state.url.empty()) {
    return issue(CurlSeverity::Error, "NO_URL", "No URL found in curl command.");
  }
  const std::string_view trimmedUrl = platform::trim(state.url);
  if (trimmedUrl.starts_with('{') || trimmedUrl.starts_with('[')) {
    return invalidUrlIssue(state.url);
  }

  ParsedCurlRequest out;
  out.method = state.method;
  out.headers = state.headers;
  out.auth = state.auth;
  out.warnings = std::move(state.warnings);
  out.originalCommand = std::string(command);

  std::string_view url = state.url;
  // The fragment is cut first, as it is not sent and may hold a "?" of its own. "h/p?a=1#x" leaves
  // "h/p" as the URL and a=1 as a row.
  url = url.substr(0, url.find('#'));
  const std::size_t question = url.find('?');
  out.url = std::string(url.substr(0, question));
  if (question != std::string_view::npos) out.params = decodeQueryPairs(url.substr(question + 1));
  // These rows follow those of the URL; data given with -G comes last, appended by buildBody.
  for (const std::string& piece : state.urlQuery) {
    auto rows = decodeQueryPairs(piece);
    out.params.insert(out.params.end(), rows.begin(), rows.end());
  }

  buildBody(state, out);
  // Comes after buildBody, whose choice of body type thus rests on the headers the command wrote
  // and not on the ones added here.
  addImpliedHeaders(state, out);
  if (state.uploadFile) {
    // The query is already gone from out.url, so a trailing "/" is the end of the path.
    out.url = uploadUrl(out.url, *state.uploadFile);
    if (out.bodyType == "none") out.bodyType = "binary";  // the file is picked in the editor
  }
  out.name = requestName(out.method, out.url, commandNumber);
  out.id = model::newId();
  return out;
}

// The first `open`, at least one character, then `close`. Each scan is once over the text: an
// opener without a closer further on means no later opener has one either.
std::optional<std::string> findEnclosed(std::string_view text, std::string_view open, char close) {
  std::size_t from = 0;
  while (true) {
    const std::size_t start = text.find(open, from);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return std::nullopt;
    // The match includes its delimiters, so the message can show "$(date)". An empty pair such as
    // "$()" is passed over, and the search goes on one character further.
    if (end > start + open.size()) return std::string(text.substr(start, end - start + 1));
    from = start + 1;
  }
}

}  // namespace

const char* severityName(CurlSeverity severity) {
  switch (severity) {
    case CurlSeverity::Error:
      return "error";
    case CurlSeverity::Warning:
      return "warning";
    case CurlSeverity::Info:
      return "info";
  }
  return "error";
}

const std::vector<std::string_view>& curlBlockedFlags() {
  static const std::vector<std::string_view> flags;
  return flags;
}

// In capitals, as the comparison is exact. The vector is static, so the returned reference stays
// valid between calls.
const std::vector<std::string_view>& curlAcceptedMethods() {
  static const std::vector<std::string_view> methods = {
      "GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS", "CONNECT", "TRACE"};
  return methods;
}

// Refuses a word that a shell would have changed before curl saw it, since the import would
// otherwise store the unexpanded text. The search covers bareParts and not the full value, which
// just serves as the trigger.
std::optional<CurlIssue> checkShellExpansion(const Token& word) {
  struct Pattern {
    const char* label;
    std::optional<std::string> (*find)(std::string_view);
  };
  static const Pattern patterns[] = {
      {"command substitution $()", [](std::string_view t) { return findEnclosed(t, "$(", ')'); }},
      {"backtick substitution", [](std::string_view t) { return findEnclosed(t, "`", '`'); }},
      {"variable expansion ${}", [](std::string_view t) { return findEnclosed(t, "${", '}'); }},
      {"variable reference",
       [](std::string_view t) -> std::optional<std::string> {
         const auto nameStart = [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
         };
         for (std::size_t i = 0; i + 1 < t.size(); ++i) {
           // A name starts with a letter or an underscore: "$HOME/x" yields "$HOME", while "$5" or
           // a "$" at the end is left as plain text.
           if (t[i] != '$' || !nameStart(t[i + 1])) continue;
           std::size_t end = i + 2;
           while (end < t.size() && (nameStart(t[end]) || platform::isAsciiDigit(t[end]))) {
             ++end;
           }
           return std::string(t.substr(i, end - i));
         }
         return std::nullopt;
       }},
  };
  // The pattern is the outer loop, so a word with both "$A" and "$(b)" is reported for the
  // substitution, wherever the two stand.
  for (const Pattern& pattern : patterns) {
    for (const std::string& part : word.bareParts) {
      if (auto match = pattern.find(part)) {
        return issue(CurlSeverity::Error, "SHELL_EXPANSION",
                     std::string("Shell ") + pattern.label + " is not supported: " +
                         quotedText(*match) + ". Use literal values instead.",
                     word.value);
      }
    }
  }
  return std::nullopt;
}

CurlParseState parseCurlTokens(const std::vector<Token>& tokens) {
  CurlParseState state;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const std::string& text = tokens[i].value;
    // A lone "-" is too short for an option and is handled like a word without a flag.
    if (text.size() < 2 || !text.starts_with('-')) {
      applyPositional(state, text);
      ++i;
    } else if (text.starts_with("--")) {
      // Both readers return at least 1 for the word they were given, so the loop moves on and
      // ends.
      i += readLongOption(state, tokens, i);
    } else {
      i += readShortOptions(state, tokens, i);
    }
  }
  return state;
}

Result<ParsedCurlRequest> parseCurlCommand(std::string_view command, int commandNumber,
                                           CurlShell shell) {
  auto outcome = convertCommand(command, commandNumber, shell);
  if (auto* failure = std::get_if<CurlIssue>(&outcome)) {
    // Message and code go into the Result; the issue's severity and trigger are not passed on.
    return Result<ParsedCurlRequest>::failure(std::move(failure->message),
                                              std::move(failure->code));
  }
  return std::get<ParsedCurlRequest>(std::move(outcome));
}

CurlImportResult parseCurlInput(std::string_view text, CurlImportOptions options) {
  CurlShell shell = options.shell;
  // Decided once from the whole text, so all its commands are split and read by the rules of one
  // shell.
  if (shell == CurlShell::Auto) shell = detectCurlShell(text);
  CurlImportResult result;
  const std::vector<std::string> commands = splitCurlCommands(text, shell);
  if (commands.empty()) {
    CurlIssue none = issue(CurlSeverity::Error, "NO_CURL", "No curl commands found in input.");
    result.errors.push_back(std::move(none));
    result.stats = CurlImportStats{1, 0, 1, 0};
    return result;
  }
  result.stats.total = static_cast<int>(commands.size());
  int number = 0;
  for (const std::string& command : commands) {
    // Counts from 1 and includes failed commands. The number stored in `line` and used in a
    // fallback name is thus the command's place in the input, not a line of text.
    ++number;
    auto outcome = convertCommand(command, number, shell);
    if (auto* failure = std::get_if<CurlIssue>(&outcome)) {
      failure->line = number;
      result.errors.push_back(std::move(*failure));
      ++result.stats.failed;
      // A failed command is recorded and the rest are still imported.
      continue;
    }
    auto& request = std::get<ParsedCurlRequest>(outcome);
    ++result.stats.successful;
    if (!request.warnings.empty()) ++result.stats.withWarnings;
    for (const CurlIssue& found : request.warnings) {
      if (found.severity != CurlSeverity::Warning) continue;
      // Copied, because the request keeps its own list and is moved into the result right after
      // this loop.
      CurlIssue copy = found;
      copy.line = number;
      result.warnings.push_back(std::move(copy));
    }
    result.requests.push_back(std::move(request));
  }
  return result;
}

// Name, warnings and original command are not carried over; toSavedRequest takes the name
// separately.
model::RequestSpec toRequestSpec(const ParsedCurlRequest& parsed) {
  model::RequestSpec spec;
  spec.id = parsed.id;
  spec.method = parsed.method;
  spec.url = parsed.url;
  spec.headers = parsed.headers;
  spec.params = parsed.params;
  spec.bodyType = parsed.bodyType;
  spec.body = parsed.body;
  spec.auth = parsed.auth;
  return spec;
}

Result<model::RequestSpec> curlToRequestSpec(std::string_view text, CurlImportOptions options) {
  CurlImportResult result = parseCurlInput(text, options);
  // One failed command makes the whole call fail, even if an earlier one imported well. With
  // several good commands the first is used and the others are dropped.
  if (!result.errors.empty()) {
    return Result<model::RequestSpec>::failure(result.errors.front().message,
                                               result.errors.front().code);
  }
  if (result.requests.empty()) {
    return Result<model::RequestSpec>::failure("No valid cURL command found");
  }
  return toRequestSpec(result.requests.front());
}

model::SavedRequest toSavedRequest(const ParsedCurlRequest& parsed) {
  model::SavedRequest saved;
  // The saved entry gets an id of its own; the request inside keeps the one made in
  // convertCommand.
  saved.id = model::newId();
  saved.name = parsed.name;
  saved.request = toRequestSpec(parsed);
  return saved;
}

}  // namespace vorlent::io

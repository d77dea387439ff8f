/*
 * Turns a resolved request into the options the transport sends, and into the body text kept in
 * history. assembleRequest fills the URL, query, headers, body and settings in that order;
 * authentication and the API key join the editor's rows, and the finished header list is checked
 * before a body is attached. bodyTextForHistory makes the same choice of methods and rows, but
 * keeps placeholders readable and only names files.
 */
#include "engine/assembly.h"

#include <cstddef>
#include <string_view>

#include "engine/variables.h"
#include "platform/base64.h"
#include "platform/percent.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "transport/query.h"

namespace vorlent::engine {

namespace {

using transport::OptionRow;

// Compares exactly, so the method must already be in upper case; both callers of attachesBody
// convert it first.
bool carriesBody(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

bool attachesBody(const model::RequestSpec& request, std::string_view method) {
  return request.bodyType != "none" && carriesBody(method);
}

// Header and query rows go out only when switched on explicitly; the editor always sets the
// flag.
bool isSwitchedOn(const model::KeyValueRow& row) {
  return row.enabled.value_or(false);
}

bool hasLineBreakOrNul(std::string_view text) {
  // The length 3 is given because the literal's own NUL would otherwise end the set after two
  // characters, and NUL bytes would go unnoticed.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Each character becomes one byte, as the Basic scheme's classic encoders do; anything beyond
// U+00FF has no such byte.
Result<std::string> latin1Bytes(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // The letter é, U+00E9, is two bytes in UTF-8 and comes out as the one byte E9; the euro sign,
    // U+20AC, fails, as does invalid UTF-8.
    const platform::Utf8Step step = platform::decodeUtf8(utf8, pos);
    if (!step.valid || step.codePoint > 0xFF) {
      return Result<std::string>::failure(
          "Basic authentication can only encode user names and passwords made of characters up "
          "to U+00FF",
          "ENCODING");
    }
    bytes += static_cast<char>(static_cast<unsigned char>(step.codePoint));
    pos += step.length;
  }
  return bytes;
}

// Call only when isAuthEffective holds: the tokens are read from optionals without a check, and
// any type other than basic or bearer is treated as OAuth2.
Result<std::string> authorizationValue(const model::AuthConfig& auth) {
  if (auth.type == "basic") {
    if (auth.basicAuthModeOrDefault() == "encoded") return "Basic " + *auth.basicAuthToken;
    const model::BasicAuth credentials = auth.basicAuthOrDefault();
    auto bytes = latin1Bytes(credentials.username + ":" + credentials.password);
    if (!bytes) return bytes.error();
    return "Basic " + platform::base64Encode(*bytes);
  }
  if (auth.type == "bearer") return "Bearer " + *auth.bearerToken;
  const model::OAuth2Auth oauth2 = auth.oauth2OrDefault();
  const std::string tokenType = oauth2.tokenType.empty() ? "Bearer" : oauth2.tokenType;
  return tokenType + " " + oauth2.accessToken;
}

bool isCookieHeader(std::string_view key) {
  return platform::toLowerAscii(key) == "cookie";
}

// Joins the first Cookie row, whatever its case, so that the key adds no second Cookie header: a=1
// and the pair k=v become a=1; k=v.
void addApiKeyCookie(std::vector<OptionRow>& headers, const std::string& pair) {
  for (OptionRow& row : headers) {
    if (!isCookieHeader(row.key)) continue;
    const std::string existing = row.value.value_or(std::string());
    // An empty Cookie row would otherwise start with a bare separator.
    row.value = existing.empty() ? pair : existing + "; " + pair;
    return;
  }
  headers.push_back({"Cookie", pair});
}

std::string formEncode(std::string_view text) {
  return platform::percentEncode(text, platform::PercentSet::Form);
}

// As formEncode, but placeholders still in the text stay as written, so that in history a
// secret reference reads as `{{name}}` and not as its encoding.
std::string formEncodeKeepingPlaceholders(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  // Encodes the text between the spans and copies the spans themselves, so a&b{{x}} becomes
  // a%26b{{x}}. This relies on the spans coming in order and without overlap.
  for (const PlaceholderSpan& span : findPlaceholders(text)) {
    out += formEncode(text.substr(copied, span.begin - copied));
    out.append(text.substr(span.begin, span.end - span.begin));
    copied = span.end;
  }
  out += formEncode(text.substr(copied));
  return out;
}

// The encoder is passed in so that the sent body and the history text share one choice of rows. A
// row a=1, a switched-off row and b with an empty value give a=1&b=.
template <typename Encode>
std::string encodeRows(const std::vector<model::KeyValueRow>& rows, Encode encode) {
  std::string out;
  for (const model::KeyValueRow& row : rows) {
    if (!row.isEnabled() || row.key.empty()) continue;
    if (!out.empty()) out += '&';
    out += encode(row.key);
    out += '=';
    out += encode(row.valueText());
  }
  return out;
}

std::vector<model::FormDataRow> sentFormData(const std::vector<model::FormDataRow>& rows) {
  std::vector<model::FormDataRow> sent;
  for (const model::FormDataRow& row : rows) {
    if (row.isEnabled() && !row.key.empty()) sent.push_back(row);
  }
  return sent;
}

}  // namespace

// Half-filled credentials count as no authentication: plain basic needs both user name and
// password, the others a non-empty token. authorizationValue reads the optionals on the strength
// of this test, so the two must change together.
bool isAuthEffective(const model::AuthConfig& auth) {
  const auto filled = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  if (auth.type == "basic") {
    if (auth.basicAuthModeOrDefault() == "encoded") return filled(auth.basicAuthToken);
    return auth.basicAuth && !auth.basicAuth->username.empty() && !auth.basicAuth->password.empty();
  }
  if (auth.type == "bearer") return filled(auth.bearerToken);
  if (auth.type == "oauth2") return auth.oauth2 && !auth.oauth2->accessToken.empty();
  return false;
}

bool isApiKeyEffective(const model::AuthConfig& auth) {
  const model::ApiKeyAuth apiKey = auth.apiKeyOrDefault();
  return auth.isApiKeyEnabled() && !apiKey.key.empty() && !apiKey.value.empty();
}

bool isManualAuthorizationRow(const model::KeyValueRow& row) {
  return isSwitchedOn(row) &&
         platform::toLowerAscii(platform::trim(row.key)) == "authorization";
}

// A line break inside a value would end the header and turn the rest into another one. Each row
// yields at most one message, and a name with a line break is not quoted in it.
std::vector<std::string> validateHeaders(const std::vector<OptionRow>& headers) {
  std::vector<std::string> messages;
  for (const OptionRow& row : headers) {
    if (hasLineBreakOrNul(row.key)) {
      messages.emplace_back("Invalid header name: newline characters are not allowed");
    } else if (row.value && hasLineBreakOrNul(*row.value)) {
      messages.push_back("Invalid header value for \"" + row.key +
                         "\": newline characters are not allowed");
    }
  }
  return messages;
}

std::string encodeFormUrlEncoded(const std::vector<model::KeyValueRow>& rows) {
  return encodeRows(rows, formEncode);
}

// Only the settings come from the unresolved request; everything else is read from the resolved
// one. Fails with ENCODING for credentials that Basic cannot carry and with INVALID_HEADER for
// line breaks or NUL.
Result<transport::SendRequestOptions> assembleRequest(const model::RequestSpec& resolved,
                                                      const model::RequestSpec& unresolved,
                                                      const model::RequestSettings& global) {
  transport::SendRequestOptions options;
  // Upper case is settled here because the body check below knows only upper-case names: put
  // becomes PUT, and an empty method becomes GET, which sends no body.
  options.method = resolved.method.empty() ? "GET" : platform::toUpperAscii(resolved.method);
  // A query typed into the URL is not sent: the rows are the query, and requests imported with
  // both would otherwise send it twice.
  options.url = transport::stripQuery(resolved.url);

  const model::AuthConfig& auth = resolved.auth;
  const model::ApiKeyAuth apiKey = auth.apiKeyOrDefault();
  const bool apiKeyActive = isApiKeyEffective(auth);

  for (const model::KeyValueRow& row : resolved.params) {
    if (isSwitchedOn(row) && !row.key.empty()) options.params.push_back({row.key, row.valueText()});
  }
  if (apiKeyActive && apiKey.in == "query") options.params.push_back({apiKey.key, apiKey.value});

  const bool authEffective = isAuthEffective(auth);
  for (const model::KeyValueRow& row : resolved.headers) {
    if (!isSwitchedOn(row) || row.key.empty()) continue;
    // Configured authentication wins over a hand-written header; an incomplete one leaves the
    // hand-written header to be sent.
    if (authEffective && isManualAuthorizationRow(row)) continue;
    options.headers.push_back({row.key, row.valueText()});
  }
  if (authEffective) {
    auto value = authorizationValue(auth);
    if (!value) return value.error();
    options.headers.push_back({"Authorization", std::move(*value)});
  }
  if (apiKeyActive && apiKey.in == "header") options.headers.push_back({apiKey.key, apiKey.value});
  // Has to come after the rows are copied, or an existing Cookie row would not be found.
  if (apiKeyActive && apiKey.in == "cookie") {
    addApiKeyCookie(options.headers, apiKey.key + "=" + apiKey.value);
  }
  // Runs once the list is complete, so that values from authentication and the API key are checked
  // too; only the first message is returned.
  if (const auto messages = validateHeaders(options.headers); !messages.empty()) {
    return Result<transport::SendRequestOptions>::failure(messages.front(), "INVALID_HEADER");
  }

  // A GET with a JSON body selected goes out without it, and a body type not listed here sets no
  // body field.
  if (attachesBody(resolved, options.method)) {
    const model::RequestBody& body = resolved.body;
    if (resolved.bodyType == "json") {
      options.body = body.json;
    } else if (resolved.bodyType == "raw") {
      options.body = body.raw;
    } else if (resolved.bodyType == "x-www-form-urlencoded") {
      options.body = encodeFormUrlEncoded(body.urlencoded);
    } else if (resolved.bodyType == "form-data") {
      options.formData = sentFormData(body.formData);
    } else if (resolved.bodyType == "binary") {
      options.binaryPath = body.binaryPath;
    }
  }

  const model::EffectiveSettings settings = model::resolveSettings(unresolved.settings, global);
  options.timeoutMs = settings.timeoutMs;
  options.followRedirects = settings.followRedirects;
  options.maxRedirects = settings.maxRedirects;
  options.autoEncodeUrl = settings.autoEncodeUrl;
  options.validateSsl = settings.validateSsl;
  return options;
}

std::string bodyTextForHistory(const model::RequestSpec& resolved) {
  if (!attachesBody(resolved, platform::toUpperAscii(resolved.method))) return {};
  const model::RequestBody& body = resolved.body;
  if (resolved.bodyType == "json") return body.json;
  if (resolved.bodyType == "raw") return body.raw;
  if (resolved.bodyType == "x-www-form-urlencoded") {
    return encodeRows(body.urlencoded, formEncodeKeepingPlaceholders);
  }
  if (resolved.bodyType != "form-data") return {};
  std::string text;
  for (const model::FormDataRow& row : sentFormData(body.formData)) {
    if (!text.empty()) text += '&';
    if (row.isFile()) {
      // Only the file's name is kept, not its content: key doc with a.pdf reads doc=[file: a.pdf].
      // Text rows are joined as they stand, without encoding.
      const std::string name = row.fileName && !row.fileName->empty() ? *row.fileName : "unknown";
      text += row.key + "=[file: " + name + "]";
    } else {
      text += row.key + "=" + row.value;
    }
  }
  return text;
}

}  // namespace vorlent::engine

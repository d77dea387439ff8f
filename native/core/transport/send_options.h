#pragma once

// The record `send_request` receives as `options`: one assembled request, ready for the wire.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/json_fwd.h"
#include "model/request.h"

namespace vorlent::transport {

// A header or query parameter as the page sends it: a `{key, value}` row or one member of an
// object. A null or missing value is nullopt; numbers and booleans arrive as their text.
struct OptionRow {
  std::string key;
  std::optional<std::string> value;

  bool operator==(const OptionRow&) const = default;
};

// The cookie jar's `Cookie` value for a URL ("" for none). Asked for every redirect hop once the
// chain has left the first request's origin, where the cookies sent with the first request no
// longer go. Runs on the transport's I/O thread: it reads a copy of the jar, never the live one.
struct JarCookies {
  std::function<std::string(const std::string& url)> forUrl;

  // Not part of the request's value, and never on the wire.
  bool operator==(const JarCookies& /*other*/) const { return true; }
};

// True for a request header whose name or value carries a credential.
using CredentialHeaderRule = std::function<bool(std::string_view name, std::string_view value)>;

struct SendRequestOptions {
  std::string method = "GET";
  std::string url;  // normally without its query; `params` are appended
  std::vector<OptionRow> headers;
  std::vector<OptionRow> params;
  std::int64_t timeoutMs = 0;   // JSON `timeout_ms`; 0 or less means no limit
  bool followRedirects = true;  // only an explicit false stops following
  std::int64_t maxRedirects = 10;
  std::optional<bool> autoEncodeUrl;         // the browser path's; kept for the round trip
  bool validateSsl = true;                   // only an explicit false relaxes certificate checks
  std::optional<std::string> body;           // sent as text for POST, PUT, PATCH and DELETE
  std::vector<model::FormDataRow> formData;  // a multipart body when not empty; wins over `body`
  // Binary body mode: the file at this path is the body (after `formData`, before `body`).
  std::string binaryPath;
  JarCookies jarCookies;  // none from the page

  bool operator==(const SendRequestOptions&) const = default;
};

// Reads the page's JSON. Unknown members (the page's cancellation signal serialises as one)
// are ignored; a member of the wrong type fails with a text that names it.
Result<SendRequestOptions> parseSendRequestOptions(const model::ordered_json& json);

// nlohmann's name for the conversion, found by argument-dependent lookup.
// NOLINTNEXTLINE(readability-identifier-naming)
void to_json(model::ordered_json& json, const SendRequestOptions& options);

}  // namespace vorlent::transport

#pragma once

// The content of one request: rows, body, authentication, transport settings and the
// editor's link back to the saved request it came from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/json_fwd.h"

namespace vorlent::model {

// One header, query parameter, path parameter or URL-encoded field.
struct KeyValueRow {
  std::string key;
  // nullopt is JSON null: a query flag typed without "=", sent as the bare key. A missing
  // member reads as "", which every consumer treats alike.
  std::optional<std::string> value = std::string();
  // Kept absent when it was absent: most consumers count such a row as enabled, but not all
  // (the collection runner skips URL-encoded rows without the flag).
  std::optional<bool> enabled = true;
  Extra extra;

  [[nodiscard]] bool isEnabled() const { return enabled.value_or(true); }
  // The value as text, "" for a flag.
  [[nodiscard]] std::string valueText() const { return value.value_or(std::string()); }

  bool operator==(const KeyValueRow&) const = default;
};

// One part of a multipart body.
struct FormDataRow {
  std::string key;
  // For a `file` part the absolute path of the file to upload.
  std::string value;
  std::optional<bool> enabled = true;
  std::string type = "text";  // "text" or "file"
  std::optional<std::string> fileName;
  std::optional<std::string> contentType;
  Extra extra;

  [[nodiscard]] bool isEnabled() const { return enabled.value_or(true); }
  [[nodiscard]] bool isFile() const { return type == "file"; }

  bool operator==(const FormDataRow&) const = default;
};

// Switches a part between "text" and "file": the value is cleared either way; a file part gets
// an empty `fileName` to fill in, a text part loses it.
void setFormDataRowType(FormDataRow& row, const std::string& type);

// Every body variant side by side, so switching the body type loses nothing. Members missing
// from a stored record read as these defaults.
struct RequestBody {
  std::string json = "{}";
  std::vector<FormDataRow> formData;
  std::vector<KeyValueRow> urlencoded;
  std::string raw;
  std::string binaryPath;
  Extra extra;

  bool operator==(const RequestBody&) const = default;
};

struct BasicAuth {
  std::string username;
  std::string password;
  Extra extra;

  bool operator==(const BasicAuth&) const = default;
};

struct OAuth2Auth {
  std::string accessToken;
  std::string tokenType = "Bearer";
  Extra extra;

  bool operator==(const OAuth2Auth&) const = default;
};

struct ApiKeyAuth {
  std::string key = "X-API-Key";
  std::string value;
  std::string in = "header";  // "header", "query" or "cookie"
  Extra extra;

  bool operator==(const ApiKeyAuth&) const = default;
};

// Only the members of the selected type matter; the others are usually absent and stay so,
// and ones left over from an earlier choice are kept. The accessors give the defaults.
struct AuthConfig {
  std::string type = "none";  // "none", "basic", "bearer", "oauth2"; "apikey" from imports
  std::optional<std::string> basicAuthMode;  // "credentials" or "encoded"
  std::optional<BasicAuth> basicAuth;
  std::optional<std::string> basicAuthToken;
  std::optional<std::string> bearerToken;
  std::optional<OAuth2Auth> oauth2;
  std::optional<bool> apiKeyEnabled;
  std::optional<ApiKeyAuth> apiKey;
  Extra extra;

  [[nodiscard]] std::string basicAuthModeOrDefault() const {
    return basicAuthMode.value_or("credentials");
  }
  [[nodiscard]] BasicAuth basicAuthOrDefault() const { return basicAuth.value_or(BasicAuth{}); }
  [[nodiscard]] OAuth2Auth oauth2OrDefault() const { return oauth2.value_or(OAuth2Auth{}); }
  [[nodiscard]] bool isApiKeyEnabled() const { return apiKeyEnabled.value_or(false); }
  [[nodiscard]] ApiKeyAuth apiKeyOrDefault() const { return apiKey.value_or(ApiKeyAuth{}); }

  bool operator==(const AuthConfig&) const = default;
};

// Transport options. Globally every member is set; on a request only the overriding ones are.
struct RequestSettings {
  std::optional<std::int64_t> timeoutMs;  // JSON `timeout_ms`; 0 means no limit
  std::optional<bool> followRedirects;
  std::optional<std::int64_t> maxRedirects;
  std::optional<bool> autoEncodeUrl;
  std::optional<bool> validateSsl;
  Extra extra;

  // The global defaults, every member set.
  static RequestSettings defaults();

  bool operator==(const RequestSettings&) const = default;
};

// Settings with every member decided.
struct EffectiveSettings {
  std::int64_t timeoutMs = 0;
  bool followRedirects = false;
  std::int64_t maxRedirects = 10;
  bool autoEncodeUrl = false;
  bool validateSsl = true;

  bool operator==(const EffectiveSettings&) const = default;
};

// Each member separately: the request's override when present, else the global value, else the
// global default.
EffectiveSettings resolveSettings(const std::optional<RequestSettings>& requestSettings,
                                  const RequestSettings& global);

// Links the editor's request to the saved request it was opened from.
struct SourceInfo {
  std::string collectionId;
  std::string requestId;
  std::string requestName;
  Extra extra;

  bool operator==(const SourceInfo&) const = default;
};

struct RequestSpec {
  // Distinct from the id of the SavedRequest holding it; empty for a request added by the
  // collections panel. A stored record without one reads with a new id.
  std::string id;
  std::string method = "GET";
  std::string url;
  std::vector<KeyValueRow> headers;
  std::vector<KeyValueRow> params;
  std::vector<KeyValueRow> pathParams;
  // "none", "json", "raw", "form-data", "x-www-form-urlencoded" or "binary".
  std::string bodyType = "none";
  RequestBody body;
  AuthConfig auth;
  std::optional<RequestSettings> settings;
  // Only on the request being edited; never stored inside a SavedRequest.
  std::optional<SourceInfo> sourceInfo;
  Extra extra;

  bool operator==(const RequestSpec&) const = default;
};

// A RequestSpec with a new id and every default: the editor's fresh request.
RequestSpec newRequestSpec();

// nlohmann finds these hooks by their names.
// NOLINTBEGIN(readability-identifier-naming)
void to_json(ordered_json& json, const KeyValueRow& row);
void from_json(const ordered_json& json, KeyValueRow& row);
void to_json(ordered_json& json, const FormDataRow& row);
void from_json(const ordered_json& json, FormDataRow& row);
void to_json(ordered_json& json, const RequestBody& body);
void from_json(const ordered_json& json, RequestBody& body);
void to_json(ordered_json& json, const BasicAuth& auth);
void from_json(const ordered_json& json, BasicAuth& auth);
void to_json(ordered_json& json, const OAuth2Auth& auth);
void from_json(const ordered_json& json, OAuth2Auth& auth);
void to_json(ordered_json& json, const ApiKeyAuth& auth);
void from_json(const ordered_json& json, ApiKeyAuth& auth);
void to_json(ordered_json& json, const AuthConfig& auth);
void from_json(const ordered_json& json, AuthConfig& auth);
void to_json(ordered_json& json, const RequestSettings& settings);
void from_json(const ordered_json& json, RequestSettings& settings);
void to_json(ordered_json& json, const SourceInfo& info);
void from_json(const ordered_json& json, SourceInfo& info);
void to_json(ordered_json& json, const RequestSpec& spec);
void from_json(const ordered_json& json, RequestSpec& spec);
// NOLINTEND(readability-identifier-naming)

Result<KeyValueRow> parseKeyValueRow(const ordered_json& json);
Result<FormDataRow> parseFormDataRow(const ordered_json& json);
Result<AuthConfig> parseAuthConfig(const ordered_json& json);
Result<RequestSettings> parseRequestSettings(const ordered_json& json);
Result<SourceInfo> parseSourceInfo(const ordered_json& json);
Result<RequestSpec> parseRequestSpec(const ordered_json& json);

}  // namespace vorlent::model

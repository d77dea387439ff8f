/*
 * Converts the request model to and from ordered JSON, builds its default objects and settles
 * which transport settings apply. Each type has a to_json that writes its members and a
 * json_io::read that takes them back under the same names, so the two must change together. Nested
 * types go through their own pair: a RequestSpec writes its AuthConfig, which in turn writes a
 * BasicAuth. The from_json hooks and the parse functions at the end both hand over to json_io.
 */
#include "model/request.h"

#include "model/id.h"
#include "model/json_io.h"

namespace vorlent::model {

using json_io::writeExtra;

// Copies the initial values of EffectiveSettings, such as 10 for maxRedirects, so the numbers are
// kept in that struct alone. A new setting needs a line here too, or it stays absent from the
// defaults.
RequestSettings RequestSettings::defaults() {
  const EffectiveSettings base;
  RequestSettings settings;
  settings.timeoutMs = base.timeoutMs;
  settings.followRedirects = base.followRedirects;
  settings.maxRedirects = base.maxRedirects;
  settings.autoEncodeUrl = base.autoEncodeUrl;
  settings.validateSsl = base.validateSsl;
  return settings;
}

// The nested value_or calls test presence, not truth, so a false or 0 set on the request still
// beats the global value. With timeoutMs 0 on the request and 5000 globally the result is 0; with
// maxRedirects absent in both it is 10, from base.
EffectiveSettings resolveSettings(const std::optional<RequestSettings>& requestSettings,
                                  const RequestSettings& global) {
  // Acts as an override with every member absent, so the lines below need no special case. It is a
  // named object because the reference own must stay valid until the return.
  const RequestSettings none;
  const RequestSettings& own = requestSettings ? *requestSettings : none;
  const EffectiveSettings base;
  EffectiveSettings out;
  out.timeoutMs = own.timeoutMs.value_or(global.timeoutMs.value_or(base.timeoutMs));
  out.followRedirects =
      own.followRedirects.value_or(global.followRedirects.value_or(base.followRedirects));
  out.maxRedirects = own.maxRedirects.value_or(global.maxRedirects.value_or(base.maxRedirects));
  out.autoEncodeUrl = own.autoEncodeUrl.value_or(global.autoEncodeUrl.value_or(base.autoEncodeUrl));
  out.validateSsl = own.validateSsl.value_or(global.validateSsl.value_or(base.validateSsl));
  return out;
}

// Runs in full even when the type does not change, so calling it again on a file row wipes its
// path and name. Any type other than "file" is handled as text. The contentType is left alone.
void setFormDataRowType(FormDataRow& row, const std::string& type) {
  row.type = type;
  row.value.clear();
  // isFile() reads row.type, so the new type has to be stored before this test.
  if (row.isFile()) {
    row.fileName = std::string();
  } else {
    row.fileName.reset();
  }
}

RequestSpec newRequestSpec() {
  RequestSpec spec;
  spec.id = newId();
  return spec;
}

// --- KeyValueRow ----------------------------------------------------------------------------

void to_json(ordered_json& json, const KeyValueRow& row) {
  json = ordered_json::object();
  json["key"] = row.key;
  // Written in both states: nullopt marks a flag and "" a blank value, and a member left out would
  // read back as "" in either case.
  json["value"] = json_io::optionalToJson(row.value);
  if (row.enabled) json["enabled"] = *row.enabled;
  writeExtra(json, row.extra);
}

// Uses field() for a plain member, nullable() where null has its own meaning and optional() where
// absence has to survive. {"key":"a"} therefore reads with value "" but with enabled absent, not
// with the struct's initial true.
bool json_io::read(Reader& reader, const ordered_json& json, KeyValueRow& out) {
  ObjectReader object(reader, json);
  object.field("key", out.key);
  object.nullable("value", out.value);
  object.optional("enabled", out.enabled);
  return object.finish(out.extra);
}

// --- FormDataRow ----------------------------------------------------------------------------

void to_json(ordered_json& json, const FormDataRow& row) {
  json = ordered_json::object();
  json["key"] = row.key;
  json["value"] = row.value;
  if (row.enabled) json["enabled"] = *row.enabled;
  json["type"] = row.type;
  // The test is for presence, not content: a row just switched to "file" has an empty fileName,
  // which is written as "" so that it reads back as set.
  if (row.fileName) json["fileName"] = *row.fileName;
  if (row.contentType) json["contentType"] = *row.contentType;
  writeExtra(json, row.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, FormDataRow& out) {
  ObjectReader object(reader, json);
  object.field("key", out.key);
  object.field("value", out.value);
  object.optional("enabled", out.enabled);
  object.field("type", out.type);
  object.optional("fileName", out.fileName);
  object.optional("contentType", out.contentType);
  return object.finish(out.extra);
}

// --- RequestBody ----------------------------------------------------------------------------

void to_json(ordered_json& json, const RequestBody& body) {
  // Writes all the variants whatever the body type is; the choice between them is bodyType in
  // RequestSpec, which this type does not know.
  json = ordered_json::object();
  json["json"] = body.json;
  json["formData"] = body.formData;
  json["urlencoded"] = body.urlencoded;
  json["raw"] = body.raw;
  json["binaryPath"] = body.binaryPath;
  writeExtra(json, body.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, RequestBody& out) {
  ObjectReader object(reader, json);
  object.field("json", out.json);
  object.field("formData", out.formData);
  object.field("urlencoded", out.urlencoded);
  object.field("raw", out.raw);
  object.field("binaryPath", out.binaryPath);
  return object.finish(out.extra);
}

// --- AuthConfig -----------------------------------------------------------------------------

void to_json(ordered_json& json, const BasicAuth& auth) {
  json = ordered_json::object();
  json["username"] = auth.username;
  json["password"] = auth.password;
  writeExtra(json, auth.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, BasicAuth& out) {
  ObjectReader object(reader, json);
  object.field("username", out.username);
  object.field("password", out.password);
  return object.finish(out.extra);
}

void to_json(ordered_json& json, const OAuth2Auth& auth) {
  json = ordered_json::object();
  json["accessToken"] = auth.accessToken;
  json["tokenType"] = auth.tokenType;
  writeExtra(json, auth.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, OAuth2Auth& out) {
  ObjectReader object(reader, json);
  object.field("accessToken", out.accessToken);
  object.field("tokenType", out.tokenType);
  return object.finish(out.extra);
}

void to_json(ordered_json& json, const ApiKeyAuth& auth) {
  json = ordered_json::object();
  json["key"] = auth.key;
  json["value"] = auth.value;
  json["in"] = auth.in;
  writeExtra(json, auth.extra);
}

// Members not in the JSON keep the struct's initial values, so {"value":"abc"} reads with key
// "X-API-Key" and in "header".
bool json_io::read(Reader& reader, const ordered_json& json, ApiKeyAuth& out) {
  ObjectReader object(reader, json);
  object.field("key", out.key);
  object.field("value", out.value);
  object.field("in", out.in);
  return object.finish(out.extra);
}

// Presence decides what is written, not type: with type "none" and a bearerToken left from an
// earlier choice, both go out and the token survives saving.
void to_json(ordered_json& json, const AuthConfig& auth) {
  json = ordered_json::object();
  json["type"] = auth.type;
  if (auth.basicAuthMode) json["basicAuthMode"] = *auth.basicAuthMode;
  if (auth.basicAuth) json["basicAuth"] = *auth.basicAuth;
  if (auth.basicAuthToken) json["basicAuthToken"] = *auth.basicAuthToken;
  if (auth.bearerToken) json["bearerToken"] = *auth.bearerToken;
  if (auth.oauth2) json["oauth2"] = *auth.oauth2;
  if (auth.apiKeyEnabled) json["apiKeyEnabled"] = *auth.apiKeyEnabled;
  if (auth.apiKey) json["apiKey"] = *auth.apiKey;
  writeExtra(json, auth.extra);
}

// Members other than type stay absent when the JSON lacks them. Defaults filled in here would show
// up in the next write.
bool json_io::read(Reader& reader, const ordered_json& json, AuthConfig& out) {
  ObjectReader object(reader, json);
  object.field("type", out.type);
  object.optional("basicAuthMode", out.basicAuthMode);
  object.optional("basicAuth", out.basicAuth);
  object.optional("basicAuthToken", out.basicAuthToken);
  object.optional("bearerToken", out.bearerToken);
  object.optional("oauth2", out.oauth2);
  object.optional("apiKeyEnabled", out.apiKeyEnabled);
  object.optional("apiKey", out.apiKey);
  return object.finish(out.extra);
}

// --- RequestSettings ------------------------------------------------------------------------

void to_json(ordered_json& json, const RequestSettings& settings) {
  json = ordered_json::object();
  // These tests ask whether the optional is set, not what it holds, so a timeout of 0 or a
  // followRedirects of false is still written and stays an override.
  if (settings.timeoutMs) json["timeout_ms"] = *settings.timeoutMs;
  if (settings.followRedirects) json["followRedirects"] = *settings.followRedirects;
  if (settings.maxRedirects) json["maxRedirects"] = *settings.maxRedirects;
  if (settings.autoEncodeUrl) json["autoEncodeUrl"] = *settings.autoEncodeUrl;
  if (settings.validateSsl) json["validateSsl"] = *settings.validateSsl;
  writeExtra(json, settings.extra);
}

// Leaves absent members absent, which is how a request says it inherits them; resolveSettings
// fills the gaps later.
bool json_io::read(Reader& reader, const ordered_json& json, RequestSettings& out) {
  ObjectReader object(reader, json);
  object.optional("timeout_ms", out.timeoutMs);
  object.optional("followRedirects", out.followRedirects);
  object.optional("maxRedirects", out.maxRedirects);
  object.optional("autoEncodeUrl", out.autoEncodeUrl);
  object.optional("validateSsl", out.validateSsl);
  return object.finish(out.extra);
}

// --- SourceInfo -----------------------------------------------------------------------------

void to_json(ordered_json& json, const SourceInfo& info) {
  json = ordered_json::object();
  json["collectionId"] = info.collectionId;
  json["requestId"] = info.requestId;
  json["requestName"] = info.requestName;
  writeExtra(json, info.extra);
}

// Uses required(), not field(): the ids and the name have no default that could stand in for a
// missing one.
bool json_io::read(Reader& reader, const ordered_json& json, SourceInfo& out) {
  ObjectReader object(reader, json);
  object.required("collectionId", out.collectionId);
  object.required("requestId", out.requestId);
  object.required("requestName", out.requestName);
  return object.finish(out.extra);
}

// --- RequestSpec ----------------------------------------------------------------------------

void to_json(ordered_json& json, const RequestSpec& spec) {
  json = ordered_json::object();
  json["id"] = spec.id;
  json["method"] = spec.method;
  json["url"] = spec.url;
  json["headers"] = spec.headers;
  json["params"] = spec.params;
  json["pathParams"] = spec.pathParams;
  json["bodyType"] = spec.bodyType;
  json["body"] = spec.body;
  json["auth"] = spec.auth;
  if (spec.settings) json["settings"] = *spec.settings;
  // Written whenever set; keeping the link out of a SavedRequest is up to the code that builds
  // one.
  if (spec.sourceInfo) json["sourceInfo"] = *spec.sourceInfo;
  writeExtra(json, spec.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, RequestSpec& out) {
  ObjectReader object(reader, json);
  // A record without an id gets a fresh one on each read, so two reads of it compare unequal.
  object.idOrNew(out.id);
  object.field("method", out.method);
  object.field("url", out.url);
  object.field("headers", out.headers);
  object.field("params", out.params);
  object.field("pathParams", out.pathParams);
  object.field("bodyType", out.bodyType);
  object.field("body", out.body);
  object.field("auth", out.auth);
  object.optional("settings", out.settings);
  object.optional("sourceInfo", out.sourceInfo);
  return object.finish(out.extra);
}

// --- nlohmann hooks and parse entry points --------------------------------------------------

void from_json(const ordered_json& json, KeyValueRow& row) {
  // A from_json hook returns nothing, so a failed read is reported by throwing. Callers that want
  // the failure as a value use the parse functions below.
  json_io::parseOrThrow(json, row, "KeyValueRow");
}
void from_json(const ordered_json& json, FormDataRow& row) {
  json_io::parseOrThrow(json, row, "FormDataRow");
}
void from_json(const ordered_json& json, RequestBody& body) {
  json_io::parseOrThrow(json, body, "RequestBody");
}
void from_json(const ordered_json& json, BasicAuth& auth) {
  json_io::parseOrThrow(json, auth, "BasicAuth");
}
void from_json(const ordered_json& json, OAuth2Auth& auth) {
  json_io::parseOrThrow(json, auth, "OAuth2Auth");
}
void from_json(const ordered_json& json, ApiKeyAuth& auth) {
  json_io::parseOrThrow(json, auth, "ApiKeyAuth");
}
void from_json(const ordered_json& json, AuthConfig& auth) {
  json_io::parseOrThrow(json, auth, "AuthConfig");
}
void from_json(const ordered_json& json, RequestSettings& settings) {
  json_io::parseOrThrow(json, settings, "RequestSettings");
}
void from_json(const ordered_json& json, SourceInfo& info) {
  json_io::parseOrThrow(json, info, "SourceInfo");
}
void from_json(const ordered_json& json, RequestSpec& spec) {
  json_io::parseOrThrow(json, spec, "RequestSpec");
}

// RequestBody and the single credential types have no entry point of their own here; they are read
// as parts of a RequestSpec or an AuthConfig.
Result<KeyValueRow> parseKeyValueRow(const ordered_json& json) {
  return json_io::parse<KeyValueRow>(json, "KeyValueRow");
}
Result<FormDataRow> parseFormDataRow(const ordered_json& json) {
  return json_io::parse<FormDataRow>(json, "FormDataRow");
}
Result<AuthConfig> parseAuthConfig(const ordered_json& json) {
  return json_io::parse<AuthConfig>(json, "AuthConfig");
}
Result<RequestSettings> parseRequestSettings(const ordered_json& json) {
  return json_io::parse<RequestSettings>(json, "RequestSettings");
}
Result<SourceInfo> parseSourceInfo(const ordered_json& json) {
  return json_io::parse<SourceInfo>(json, "SourceInfo");
}
Result<RequestSpec> parseRequestSpec(const ordered_json& json) {
  return json_io::parse<RequestSpec>(json, "RequestSpec");
}

}  // namespace vorlent::model

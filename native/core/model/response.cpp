/*
 * Converts the record of an HTTP response to and from ordered JSON. A ResponseRecord holds its
 * metadata, which holds the headers, and reading descends the same way. Headers are handled by
 * hand in both directions because a value may be one text or a list of texts.
 */
#include "model/response.h"

#include "model/json_io.h"

namespace vorlent::model {

using json_io::writeExtra;

// Collects into a local list, so out is untouched when any header fails. {"a":"1","b":["x","y"]}
// gives two pairs, the first holding a string and the second a vector.
bool json_io::read(Reader& reader, const ordered_json& json, ResponseHeaders& out) {
  if (!json.is_object()) return reader.expected("an object of headers", json);
  ResponseHeaders headers;
  headers.reserve(json.size());
  for (const auto& [name, value] : json.items()) {
    // Has to be a named variable: it then lasts until the end of this pass and covers the reading
    // of the value, errors included.
    Reader::Scope scope(reader, name);
    if (value.is_string()) {
      headers.emplace_back(name, value.get<std::string>());
      continue;
    }
    std::vector<std::string> values;
    // Checked before the list is read so that the error names both accepted forms.
    if (!value.is_array()) return reader.expected("text or a list of texts", value);
    if (!json_io::read(reader, value, values)) return false;
    headers.emplace_back(name, std::move(values));
  }
  out = std::move(headers);
  return true;
}

void to_json(ordered_json& json, const ResponseMetadata& metadata) {
  json = ordered_json::object();
  json["status"] = metadata.status;
  json["time_ms"] = metadata.timeMs;
  ordered_json headers = ordered_json::object();
  // A list of one stays a list, so the form survives a round trip. Names must be unique here:
  // assigning by name lets a later pair replace an earlier one, so repeated headers belong in one
  // list.
  for (const auto& [name, value] : metadata.headers) {
    if (const auto* text = std::get_if<std::string>(&value); text != nullptr) {
      headers[name] = *text;
    } else {
      headers[name] = std::get<std::vector<std::string>>(value);
    }
  }
  json["headers"] = std::move(headers);
  json["size_bytes"] = metadata.sizeBytes;
  // Tests presence, so a flag set to false is still written.
  if (metadata.isBinary) json["isBinary"] = *metadata.isBinary;
  if (metadata.fileName) json["fileName"] = *metadata.fileName;
  if (metadata.isTruncated) json["isTruncated"] = *metadata.isTruncated;
  if (metadata.truncatedReason) json["truncatedReason"] = *metadata.truncatedReason;
  writeExtra(json, metadata.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, ResponseMetadata& out) {
  ObjectReader object(reader, json);
  object.required("status", out.status);
  object.required("time_ms", out.timeMs);
  object.required("headers", out.headers);
  object.required("size_bytes", out.sizeBytes);
  object.optional("isBinary", out.isBinary);
  object.optional("fileName", out.fileName);
  object.optional("isTruncated", out.isTruncated);
  object.optional("truncatedReason", out.truncatedReason);
  return object.finish(out.extra);
}

void to_json(ordered_json& json, const ResponseRecord& response) {
  json = ordered_json::object();
  json["body"] = response.body;
  json["metadata"] = response.metadata;
  writeExtra(json, response.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, ResponseRecord& out) {
  ObjectReader object(reader, json);
  object.required("body", out.body);
  object.required("metadata", out.metadata);
  return object.finish(out.extra);
}

void from_json(const ordered_json& json, ResponseMetadata& metadata) {
  json_io::parseOrThrow(json, metadata, "ResponseMetadata");
}
void from_json(const ordered_json& json, ResponseRecord& response) {
  json_io::parseOrThrow(json, response, "ResponseRecord");
}

Result<ResponseRecord> parseResponseRecord(const ordered_json& json) {
  return json_io::parse<ResponseRecord>(json, "ResponseRecord");
}

}  // namespace vorlent::model

/*
 * Reads the JSON options of a send into SendRequestOptions and writes them back.
 * parseSendRequestOptions requires an object, reads the plain members through small lambdas, then
 * the body, the rows and the form data, and returns the first problem as an error that names the
 * member's path. Absent and null members leave the defaults in place. to_json writes header and
 * parameter rows as lists, whichever form they were read from.
 */
#include "transport/send_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "model/json_member.h"

namespace vorlent::transport {

namespace {

using model::ordered_json;

constexpr std::string_view kRecord = "SendRequestOptions";

std::string kindOf(const ordered_json& json) {
  switch (json.type()) {
    case ordered_json::value_t::null:
      return "null";
    case ordered_json::value_t::boolean:
      return "a boolean";
    case ordered_json::value_t::string:
      return "text";
    case ordered_json::value_t::array:
      return "a list";
    case ordered_json::value_t::object:
      return "an object";
    case ordered_json::value_t::binary:
    case ordered_json::value_t::discarded:
      return "an unsupported value";
    // The library keeps signed, unsigned and floating-point numbers as separate types; all of them
    // land here.
    default:
      return "a number";
  }
}

Error expected(const std::string& path, std::string_view what, const ordered_json& found) {
  // Gives texts such as "SendRequestOptions.headers[2].value: expected text, a number, a boolean
  // or null, found a list".
  return Error{std::string(kRecord) + "." + path + ": expected " + std::string(what) + ", found " +
                   kindOf(found),
               "INVALID_OPTIONS"};
}

// Null, lists and objects give nullopt, which the callers report as an error, so they deal with
// null beforehand.
std::optional<std::string> scalarText(const ordered_json& json) {
  if (json.is_string()) return json.get<std::string>();
  if (json.is_boolean()) return json.get<bool>() ? "true" : "false";
  if (json.is_number_integer()) return json.dump();
  if (json.is_number_float()) {
    // The 1e15 bound below keeps the cast inside the 64-bit range and in the region where a double
    // holds every whole number exactly. 2.0 gives "2", while 2.5 goes through dump.
    const double value = json.get<double>();
    // Whole numbers read as the page prints them (1.0 is "1").
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15) {
      return std::to_string(static_cast<std::int64_t>(value));
    }
    return json.dump();
  }
  return std::nullopt;
}

Status readRowValue(const std::string& path, const ordered_json* value, OptionRow& row) {
  // The row is left untouched, so a missing value and an explicit null end up the same, and both
  // stay distinct from empty text.
  if (value == nullptr || value->is_null()) return okStatus();
  auto textValue = scalarText(*value);
  if (!textValue) return expected(path, "text, a number, a boolean or null", *value);
  row.value = std::move(*textValue);
  return okStatus();
}

Result<std::vector<OptionRow>> readRows(const std::string& name, const ordered_json& json) {
  std::vector<OptionRow> rows;
  if (json.is_null()) return rows;
  // In the object form each member becomes one row, in the order written: {"Accept": "x"} under
  // headers gives the key Accept with the value x, and a problem there is reported at
  // headers.Accept.
  if (json.is_object()) {
    for (const auto& [key, value] : json.items()) {
      OptionRow row;
      row.key = key;
      std::string path = name;
      path += '.';
      path += key;
      if (auto status = readRowValue(path, &value, row); !status) {
        return status.error();
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  if (!json.is_array()) return expected(name, "a list of rows or an object", json);
  rows.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const std::string path = name + "[" + std::to_string(i) + "]";
    const ordered_json& item = json[i];
    if (!item.is_object()) return expected(path, "an object with key and value", item);
    OptionRow row;
    // A missing or null key is no error; the row stays in the list with the key it was constructed
    // with. A number or boolean is accepted as text, so 7 becomes "7".
    if (const auto key = item.find("key"); key != item.end() && !key->is_null()) {
      auto keyText = scalarText(*key);
      if (!keyText) return expected(path + ".key", "text", *key);
      row.key = std::move(*keyText);
    }
    const auto value = item.find("value");
    // A missing member gives end(), which must not be dereferenced, so it is passed on as a null
    // pointer and handled like null.
    if (auto status = readRowValue(path + ".value", value == item.end() ? nullptr : &*value, row);
        !status) {
      return status.error();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<std::int64_t> readInteger(const std::string& name, const ordered_json& json) {
  if (json.is_number_integer()) {
    // An unsigned number above the signed maximum does not fit the result type, so it is held at
    // that maximum instead of turning negative.
    if (json.is_number_unsigned() &&
        json.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::numeric_limits<std::int64_t>::max();
    }
    return json.get<std::int64_t>();
  }
  if (json.is_number_float()) {
    const double value = json.get<double>();
    // NaN has to be caught first, because clamping does not remove it and casting it to an integer
    // is undefined.
    if (std::isnan(value)) return expected(name, "a number", json);
    // Just under the signed 64-bit maximum of about 9.22e18, because casting a double beyond the
    // range is undefined. 1e300 and infinity therefore become 9000000000000000000, while 2.9
    // becomes 2 and -2.9 becomes -2.
    constexpr double kLimit = 9.0e18;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
  }
  return expected(name, "a number", json);
}

}  // namespace

Result<SendRequestOptions> parseSendRequestOptions(const ordered_json& json) {
  if (!json.is_object()) {
    return Error{std::string(kRecord) + ": expected an object, found " + kindOf(json),
                 "INVALID_OPTIONS"};
  }
  SendRequestOptions options;
  // A null member counts as absent.
  const auto member = [&](std::string_view key) -> const ordered_json* {
    const ordered_json* value = model::member(json, key);
    return value == nullptr || value->is_null() ? nullptr : value;
  };
  const auto text = [&](std::string_view key, std::string& out) -> Status {
    const ordered_json* value = member(key);
    if (value == nullptr) return okStatus();
    if (!value->is_string()) return expected(std::string(key), "text", *value);
    out = value->get<std::string>();
    return okStatus();
  };
  // The target type is left open because autoEncodeUrl is an optional while a plain flag is a
  // bool; an absent member leaves either one as it was.
  const auto flag = [&](std::string_view key, auto& out) -> Status {
    const ordered_json* value = member(key);
    if (value == nullptr) return okStatus();
    if (!value->is_boolean()) return expected(std::string(key), "a boolean", *value);
    out = value->get<bool>();
    return okStatus();
  };
  const auto integer = [&](std::string_view key, std::int64_t& out) -> Status {
    const ordered_json* value = member(key);
    if (value == nullptr) return okStatus();
    auto read = readInteger(std::string(key), *value);
    if (!read) return read.error();
    out = *read;
    return okStatus();
  };

  // The braced list runs every reader from left to right before the loop starts, so a failure does
  // not stop the later members from being read. The loop then returns the first failure in this
  // order.
  for (const Status& status :
       {text("method", options.method), text("url", options.url),
        integer("timeout_ms", options.timeoutMs), flag("followRedirects", options.followRedirects),
        integer("maxRedirects", options.maxRedirects), flag("autoEncodeUrl", options.autoEncodeUrl),
        flag("validateSsl", options.validateSsl), text("binaryPath", options.binaryPath)}) {
    if (!status) return status.error();
  }
  // Runs after the readers, so an explicit empty method becomes GET too.
  if (options.method.empty()) options.method = "GET";

  if (const ordered_json* body = member("body")) {
    if (!body->is_string()) return expected("body", "text", *body);
    // An empty text still counts as a body here; only an absent or null member leaves the optional
    // alone.
    options.body = body->get<std::string>();
  }
  // The pairs carry pointers because the list holds copies; writing through the pointer is what
  // reaches options.
  for (auto [key, rows] :
       {std::pair{"headers", &options.headers}, std::pair{"params", &options.params}}) {
    if (const ordered_json* value = member(key)) {
      auto read = readRows(key, *value);
      if (!read) return read.error();
      *rows = std::move(*read);
    }
  }
  if (const ordered_json* formData = member("formData")) {
    if (!formData->is_array()) return expected("formData", "a list", *formData);
    options.formData.reserve(formData->size());
    for (std::size_t i = 0; i < formData->size(); ++i) {
      // The row parser knows nothing of its position, so its message gets the zero-based index in
      // front.
      auto row = model::parseFormDataRow((*formData)[i]);
      if (!row) {
        return Error{
            std::string(kRecord) + ".formData[" + std::to_string(i) + "]: " + row.message(),
            "INVALID_OPTIONS"};
      }
      options.formData.push_back(std::move(*row));
    }
  }
  return options;
}

void to_json(model::ordered_json& json, const SendRequestOptions& options) {
  const auto rowsToJson = [](const std::vector<OptionRow>& rows) {
    ordered_json list = ordered_json::array();
    for (const OptionRow& row : rows) {
      ordered_json item = ordered_json::object();
      item["key"] = row.key;
      // Both branches must be ordered_json so that the conditional has one type. Null keeps an
      // unset value apart from empty text when the rows are read back.
      item["value"] = row.value ? ordered_json(*row.value) : ordered_json(nullptr);
      list.push_back(std::move(item));
    }
    return list;
  };
  json = ordered_json::object();
  json["method"] = options.method;
  json["url"] = options.url;
  json["headers"] = rowsToJson(options.headers);
  json["params"] = rowsToJson(options.params);
  json["timeout_ms"] = options.timeoutMs;
  json["followRedirects"] = options.followRedirects;
  json["maxRedirects"] = options.maxRedirects;
  // Written only when set, because the parser takes either boolean as a choice; a false written
  // here would turn "not given" into one.
  if (options.autoEncodeUrl) json["autoEncodeUrl"] = *options.autoEncodeUrl;
  json["validateSsl"] = options.validateSsl;
  if (options.body) json["body"] = *options.body;
  if (!options.formData.empty()) json["formData"] = options.formData;
  if (!options.binaryPath.empty()) json["binaryPath"] = options.binaryPath;
}

}  // namespace vorlent::transport

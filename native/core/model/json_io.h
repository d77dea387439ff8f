#pragma once

// Reading JSON into records with errors that name the member, and the pieces every writer
// needs. Internal to the model area: other areas use the parse functions and to_json, and
// parseText for JSON text that comes from outside.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/result.h"
#include "model/collection.h"
#include "model/environment.h"
#include "model/history.h"
#include "model/json_fwd.h"
#include "model/request.h"
#include "model/response.h"

namespace vorlent::model::json_io {

// Folders nest, and unknown members are kept as they come; a bound on nesting keeps a hostile
// file from exhausting the stack while it is read, copied or written.
inline constexpr int maxDepth = 512;

inline constexpr std::string_view invalidRecordCode = "INVALID_RECORD";

// Copying, comparing or writing a value recurses once per level, so outside text is bounded
// before it is parsed. Records nest up to maxDepth and the messages carrying them add a few
// levels; a stack holds many times this.
inline constexpr int maxTextDepth = 2 * maxDepth;
inline constexpr std::string_view invalidJsonCode = "INVALID_JSON";
inline constexpr std::string_view tooDeepCode = "JSON_TOO_DEEP";

// The offset of the first bracket that opens deeper than `limit` outside JSON strings, or npos;
// a cheap look before the parser builds anything.
std::size_t textTooDeepAt(std::string_view text, std::size_t limit);
bool textNestsDeeperThan(std::string_view text, int limit);

// The value of JSON text from outside (a call over the bridge, a file a command reads).
// Fails with invalidJsonCode, or with tooDeepCode when it nests deeper than maxTextDepth.
Result<ordered_json> parseText(std::string_view text);

// Tracks where in the document the reader is, and the first failure.
class Reader {
 public:
  explicit Reader(std::string_view root) : path_(root) {}

  [[nodiscard]] bool failed() const { return error_.has_value(); }
  [[nodiscard]] int depth() const { return static_cast<int>(marks_.size()); }

  // Each returns false so that readers can `return reader.expected(...)`.
  bool fail(std::string_view message);
  bool expected(std::string_view what, const ordered_json& found);
  bool missing(std::string_view what);

  Error takeError();

  // One step down into a member or a list element for the life of the scope.
  class Scope {
   public:
    Scope(Reader& reader, std::string_view key);
    Scope(Reader& reader, std::size_t index);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    Reader& reader_;
  };

 private:
  std::string path_;
  std::vector<std::size_t> marks_;
  std::optional<Error> error_;
};

bool read(Reader& reader, const ordered_json& json, std::string& out);
bool read(Reader& reader, const ordered_json& json, bool& out);
bool read(Reader& reader, const ordered_json& json, std::int64_t& out);

template <typename T>
bool read(Reader& reader, const ordered_json& json, std::vector<T>& out) {
  if (!json.is_array()) return reader.expected("a list", json);
  if (reader.depth() >= maxDepth) return reader.fail("nested too deeply");
  std::vector<T> items;
  items.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    Reader::Scope scope(reader, i);
    T item;
    if (!read(reader, json[i], item)) return false;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

// One per record, beside its to_json in the record's .cpp file.
bool read(Reader& reader, const ordered_json& json, KeyValueRow& out);
bool read(Reader& reader, const ordered_json& json, FormDataRow& out);
bool read(Reader& reader, const ordered_json& json, RequestBody& out);
bool read(Reader& reader, const ordered_json& json, BasicAuth& out);
bool read(Reader& reader, const ordered_json& json, OAuth2Auth& out);
bool read(Reader& reader, const ordered_json& json, ApiKeyAuth& out);
bool read(Reader& reader, const ordered_json& json, AuthConfig& out);
bool read(Reader& reader, const ordered_json& json, RequestSettings& out);
bool read(Reader& reader, const ordered_json& json, SourceInfo& out);
bool read(Reader& reader, const ordered_json& json, RequestSpec& out);
bool read(Reader& reader, const ordered_json& json, SavedRequest& out);
bool read(Reader& reader, const ordered_json& json, Folder& out);
bool read(Reader& reader, const ordered_json& json, TreeItem& out);
bool read(Reader& reader, const ordered_json& json, Collection& out);
bool read(Reader& reader, const ordered_json& json, TypedVariable& out);
bool read(Reader& reader, const ordered_json& json, Variables& out);
bool read(Reader& reader, const ordered_json& json, Environment& out);
bool read(Reader& reader, const ordered_json& json, ResponseMetadata& out);
bool read(Reader& reader, const ordered_json& json, ResponseRecord& out);
bool read(Reader& reader, const ordered_json& json, ResponseHeaders& out);
bool read(Reader& reader, const ordered_json& json, HistoryParams& out);
bool read(Reader& reader, const ordered_json& json, HistoryRequest& out);
bool read(Reader& reader, const ordered_json& json, EnvironmentRef& out);
bool read(Reader& reader, const ordered_json& json, HistoryEntry& out);
bool read(Reader& reader, const ordered_json& json, BookmarkedRequest& out);

// An object of names to texts, order kept.
bool read(Reader& reader, const ordered_json& json,
          std::vector<std::pair<std::string, std::string>>& out);
ordered_json textMapToJson(const std::vector<std::pair<std::string, std::string>>& map);

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
// Objects of names to values are held as lists of pairs to keep their order.
template <typename T>
struct IsVector<std::vector<std::pair<std::string, T>>> : std::false_type {};

// What a reader expects of a value, for error texts.
template <typename T>
constexpr std::string_view describe() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "text";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "a boolean";
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return "an integer";
  } else if constexpr (IsVector<T>::value) {
    return "a list";
  } else {
    return "an object";
  }
}

// Reads the members of one JSON object. Each member named in a call counts as known, present
// or not; finish() keeps the rest in the record's Extra. After the first failure every call
// does nothing.
class ObjectReader {
 public:
  ObjectReader(Reader& reader, const ordered_json& json);

  [[nodiscard]] bool ok() const { return !reader_.failed(); }
  // Whether the member is present; names it as known.
  bool has(std::string_view key);
  // The member's value or null when absent; names it as known.
  const ordered_json* find(std::string_view key);

  // Absent: `out` keeps the record's default.
  template <typename T>
  void field(std::string_view key, T& out) {
    if (const ordered_json* value = find(key); ok() && value != nullptr) readAt(key, *value, out);
  }
  // Absent: a failure.
  template <typename T>
  void required(std::string_view key, T& out) {
    const ordered_json* value = find(key);
    if (!ok()) return;
    if (value == nullptr) {
      Reader::Scope scope(reader_, key);
      reader_.missing(describe<T>());
      return;
    }
    readAt(key, *value, out);
  }
  // Absent: nullopt, so the member stays absent when the record is written.
  template <typename T>
  void optional(std::string_view key, std::optional<T>& out) {
    const ordered_json* value = find(key);
    if (!ok()) return;
    if (value == nullptr) {
      out.reset();
      return;
    }
    T item{};
    if (readAt(key, *value, item)) out = std::move(item);
  }
  // null: nullopt; absent: `out` keeps the record's default.
  template <typename T>
  void nullable(std::string_view key, std::optional<T>& out) {
    const ordered_json* value = find(key);
    if (!ok() || value == nullptr) return;
    if (value->is_null()) {
      out.reset();
      return;
    }
    T item{};
    if (readAt(key, *value, item)) out = std::move(item);
  }

  // The `id` member; when absent a new id, as for records whose id defaults to a new one.
  void idOrNew(std::string& out);

  // Keeps the members no call has named; returns whether the whole object was read.
  bool finish(Extra& extra);

 private:
  template <typename T>
  bool readAt(std::string_view key, const ordered_json& value, T& out) {
    Reader::Scope scope(reader_, key);
    return read(reader_, value, out);
  }

  Reader& reader_;
  const ordered_json& json_;
  std::vector<std::string_view> known_;
};

// Appends the kept members that the record has not written itself.
void writeExtra(ordered_json& json, const Extra& extra);

template <typename T>
ordered_json optionalToJson(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Reads a whole record; the failure names the member and what was expected there.
template <typename T>
Result<T> parse(const ordered_json& json, std::string_view root) {
  Reader reader(root);
  T out{};
  if (!read(reader, json, out)) return reader.takeError();
  return out;
}

// For nlohmann's from_json, whose callers expect an exception on bad input.
template <typename T>
void parseOrThrow(const ordered_json& json, T& out, std::string_view root) {
  Result<T> result = parse<T>(json, root);
  if (!result.ok()) throw ordered_json::type_error::create(302, result.message(), &json);
  out = std::move(result).value();
}

}  // namespace vorlent::model::json_io

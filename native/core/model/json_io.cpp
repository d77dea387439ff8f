/*
 * Supplies the shared machinery for reading and writing records as JSON: storage for unknown
 * members, a depth-limited text parser, readers for basic types and the ObjectReader that records
 * are read with. A Reader carries the current path and the first error; Scope objects extend the
 * path on the way down and trim it on the way up. ObjectReader notes each key it is asked for, so
 * `finish` must come last: it copies the remaining members into an Extra, which `writeExtra` later
 * puts back.
 */
#include "model/json_io.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/id.h"

namespace vorlent::model {

Extra::Extra(const ordered_json& members) {
  // Null, a list or an empty object leaves `members_` unset, so no allocation is made for them.
  if (members.is_object() && !members.empty()) members_ = std::make_unique<ordered_json>(members);
}

// This and the other defaulted members are defined here because the header sees ordered_json only
// as a forward declaration, and destroying the unique_ptr needs the complete type.
Extra::Extra() noexcept = default;

Extra::Extra(const Extra& other)
    : members_(other.members_ ? std::make_unique<ordered_json>(*other.members_) : nullptr) {}

Extra::Extra(Extra&& other) noexcept = default;

Extra& Extra::operator=(const Extra& other) {
  if (this != &other) {
    members_ = other.members_ ? std::make_unique<ordered_json>(*other.members_) : nullptr;
  }
  return *this;
}

Extra& Extra::operator=(Extra&& other) noexcept = default;

Extra::~Extra() = default;

bool Extra::empty() const {
  // Calling `members()` without adding anything leaves an allocated empty object, which has to
  // count as empty as well.
  return !members_ || members_->empty();
}

ordered_json& Extra::members() {
  if (!members_) members_ = std::make_unique<ordered_json>(ordered_json::object());
  return *members_;
}

bool operator==(const Extra& a, const Extra& b) {
  // Makes an unset pointer equal to an allocated empty object, and guarantees that both pointers
  // are set for the comparison below.
  if (a.empty() || b.empty()) return a.empty() == b.empty();
  return *a.members_ == *b.members_;
}

namespace json_io {
namespace {

// Plain names read as `.name`; anything else as `["..."]` so the path stays unambiguous.
bool isPlainName(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '$';
  });
}

std::string_view kindOf(const ordered_json& json) {
  switch (json.type()) {
    case ordered_json::value_t::null:
      return "null";
    case ordered_json::value_t::object:
      return "an object";
    case ordered_json::value_t::array:
      return "a list";
    case ordered_json::value_t::string:
      return "text";
    case ordered_json::value_t::boolean:
      return "a boolean";
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
      return "an integer";
    case ordered_json::value_t::number_float:
      return "a number";
    default:
      return "an unsupported value";
  }
}

// Whether the value nests deeper than `limit` levels below itself. Recursion is bounded by
// the limit, so this is safe on any input.
bool nestsDeeperThan(const ordered_json& json, int limit) {
  if (!json.is_structured()) return false;
  // At limit 0 any list or object is too deep, even an empty one. With limit 1, [1] passes, but in
  // [[1]] the inner list arrives here with 0.
  if (limit <= 0) return true;
  return std::any_of(json.begin(), json.end(), [limit](const ordered_json& child) {
    return nestsDeeperThan(child, limit - 1);
  });
}

}  // namespace

// Scans without recursion and returns the offset of the first bracket beyond the limit: {"a":[1]}
// with limit 1 gives 5. Brackets inside strings do not count, and an escaped quote does not end a
// string.
std::size_t textTooDeepAt(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The `depth > 0` test keeps a stray closing bracket from wrapping the unsigned counter;
      // rejecting such text is left to the parser.
      --depth;
    }
  }
  return std::string_view::npos;
}

bool textNestsDeeperThan(std::string_view text, int limit) {
  return textTooDeepAt(text, static_cast<std::size_t>(std::max(limit, 0))) !=
         std::string_view::npos;
}

Result<ordered_json> parseText(std::string_view text) {
  // Checked on the raw text, so input that is too deep is refused before any tree is built.
  if (textNestsDeeperThan(text, maxTextDepth)) {
    return Result<ordered_json>::failure(
        "JSON nested more than " + std::to_string(maxTextDepth) + " levels deep is refused",
        std::string(tooDeepCode));
  }
  // The last argument turns exceptions off; bad input then yields a discarded value, tested next.
  ordered_json value = ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) {
    return Result<ordered_json>::failure("Not valid JSON", std::string(invalidJsonCode));
  }
  return value;
}

bool Reader::fail(std::string_view message) {
  // Only the first failure is kept, with the path as it stands now. The false returned either way
  // lets callers write `return reader.fail(...)`.
  if (!error_) {
    error_ = Error{path_ + ": " + std::string(message), std::string(invalidRecordCode)};
  }
  return false;
}

bool Reader::expected(std::string_view what, const ordered_json& found) {
  std::string message = "expected ";
  message += what;
  message += ", found ";
  message += kindOf(found);
  return fail(message);
}

bool Reader::missing(std::string_view what) {
  std::string message = "missing, expected ";
  message += what;
  return fail(message);
}

Error Reader::takeError() {
  return error_ ? std::move(*error_) : Error{path_ + ": invalid", std::string(invalidRecordCode)};
}

Reader::Scope::Scope(Reader& reader, std::string_view key) : reader_(reader) {
  reader_.marks_.push_back(reader_.path_.size());
  if (isPlainName(key)) {
    reader_.path_ += '.';
    reader_.path_ += key;
  } else {
    reader_.path_ += '[';
    // Dumping the key as JSON quotes and escapes it, so a.b becomes ["a.b"]. The `replace` handler
    // matters because the default one throws on invalid UTF-8.
    reader_.path_ +=
        ordered_json(std::string(key)).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    reader_.path_ += ']';
  }
}

Reader::Scope::Scope(Reader& reader, std::size_t index) : reader_(reader) {
  reader_.marks_.push_back(reader_.path_.size());
  reader_.path_ += '[';
  reader_.path_ += std::to_string(index);
  reader_.path_ += ']';
}

Reader::Scope::~Scope() {
  // Keep the path of the first failure for the error text.
  if (!reader_.failed()) reader_.path_.resize(reader_.marks_.back());
  // The mark goes even when the path is kept, so that marks and open scopes stay paired.
  reader_.marks_.pop_back();
}

bool read(Reader& reader, const ordered_json& json, std::string& out) {
  if (!json.is_string()) return reader.expected("text", json);
  out = json.get_ref<const std::string&>();
  return true;
}

bool read(Reader& reader, const ordered_json& json, bool& out) {
  if (!json.is_boolean()) return reader.expected("a boolean", json);
  out = json.get<bool>();
  return true;
}

bool read(Reader& reader, const ordered_json& json, std::int64_t& out) {
  // Has to come before the signed test, since `is_number_integer` is also true for unsigned
  // values, and one above the int64 maximum would slip through unchecked.
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return reader.expected("an integer in range", json);
    }
    out = static_cast<std::int64_t>(value);
    return true;
  }
  if (json.is_number_integer()) {
    out = json.get<std::int64_t>();
    return true;
  }
  if (json.is_number_float()) {
    // Writers in other languages may hand whole numbers over as floating point (1e3).
    const auto value = json.get<double>();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // The upper bound is strict because 2^63 itself does not fit, while -2^63 does. So 1e3 gives
    // 1000, and 1.5 or 1e19 falls through to the error.
    if (std::isfinite(value) && std::trunc(value) == value && value >= -limit && value < limit) {
      out = static_cast<std::int64_t>(value);
      return true;
    }
  }
  return reader.expected("an integer", json);
}

bool read(Reader& reader, const ordered_json& json,
          std::vector<std::pair<std::string, std::string>>& out) {
  if (!json.is_object()) return reader.expected("an object of texts", json);
  std::vector<std::pair<std::string, std::string>> map;
  map.reserve(json.size());
  for (const auto& [key, value] : json.items()) {
    Reader::Scope scope(reader, key);
    std::string text;
    if (!read(reader, value, text)) return false;
    map.emplace_back(key, std::move(text));
  }
  out = std::move(map);
  return true;
}

ordered_json textMapToJson(const std::vector<std::pair<std::string, std::string>>& map) {
  ordered_json json = ordered_json::object();
  // A repeated name keeps its first place and takes the last value.
  for (const auto& [key, value] : map) json[key] = value;
  return json;
}

ObjectReader::ObjectReader(Reader& reader, const ordered_json& json)
    : reader_(reader), json_(json) {
  if (!json.is_object()) {
    reader_.expected("an object", json);
  } else if (reader_.depth() >= maxDepth) {
    reader_.fail("nested too deeply");
  }
}

bool ObjectReader::has(std::string_view key) {
  return find(key) != nullptr;
}

const ordered_json* ObjectReader::find(std::string_view key) {
  // Noted before anything else, so even a key probed through `has` counts as known and stays out
  // of Extra.
  known_.push_back(key);
  if (!ok()) return nullptr;
  const auto it = json_.find(key);
  return it == json_.end() ? nullptr : &*it;
}

void ObjectReader::idOrNew(std::string& out) {
  // Only an absent id is replaced by a fresh one; a present one must pass `required`. `has` is
  // also false after an earlier failure, hence the `ok()` test that follows.
  if (has("id")) {
    required("id", out);
    return;
  }
  if (!ok()) return;
  Result<std::string> fresh = tryNewId();
  if (fresh.ok()) {
    out = std::move(fresh).value();
  } else {
    Reader::Scope scope(reader_, "id");
    reader_.fail(fresh.message());
  }
}

bool ObjectReader::finish(Extra& extra) {
  if (!ok()) return false;
  Extra kept;
  for (const auto& [key, value] : json_.items()) {
    if (std::find(known_.begin(), known_.end(), key) != known_.end()) continue;
    // The value sits one level below this object, hence the extra 1. With two levels left the
    // limit is 1, so [1] is kept and [[1]] is refused.
    if (nestsDeeperThan(value, maxDepth - reader_.depth() - 1)) {
      Reader::Scope scope(reader_, key);
      return reader_.fail("nested too deeply");
    }
    kept.members()[key] = value;
  }
  extra = std::move(kept);
  return true;
}

void writeExtra(ordered_json& json, const Extra& extra) {
  const ordered_json* members = extra.get();
  if (members == nullptr) return;
  for (const auto& [key, value] : members->items()) {
    // The record's own members win over kept ones, which works only if they were written before
    // this call.
    if (!json.contains(key)) json[key] = value;
  }
}

}  // namespace json_io
}  // namespace vorlent::model

/*
 * Compares two recorded responses and renders the differences. One path gives a verdict on status,
 * headers and body; another parses two bodies and walks them together into a list of changed
 * paths, which can then be written as a text summary or a JSON Patch. A third rewrites a single
 * body so that ignored members and ordering do not show in a line diff. The walk and the rewrite
 * share the ignore rules and the `$.a[0]` path form, and a small memory keeps recent path lists
 * for reuse.
 */
#include "engine/response_compare.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "model/json_io.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace vorlent::engine {

namespace {

using model::ordered_json;
using Value = ordered_json;

// ---- JSON text as the page's engine writes it --------------------------------------------

// Numbers are written as the page's JSON writer writes them, so `1.0` and `1` read the same.
void appendNumber(std::string& out, const Value& value) {
  // Integers are written with all their digits, without passing through a double.
  if (!value.is_number_float()) {
    out += value.dump();
    return;
  }
  const double number = value.get<double>();
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  if (number == 0) {
    out += '0';  // also for -0
    return;
  }
  std::array<char, 64> buffer{};
  // Whole numbers below 1e21 are written out in full: 1e20 gives a 1 and twenty zeros, where the
  // shortest form would be "1e+20". At most 21 digits and a sign are needed, so the buffer is
  // large enough.
  if (std::trunc(number) == number && std::fabs(number) < 1e21) {
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                         std::chars_format::fixed);
    if (ec == std::errc()) out.append(buffer.data(), end);
    return;
  }
  // Without a format argument `to_chars` gives the shortest text that reads back as the same
  // double, so 0.1 stays "0.1".
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  if (ec != std::errc()) return;
  // "1e-07" → "1e-7"
  std::string text(buffer.data(), end);
  const auto e = text.find('e');
  if (e != std::string::npos) {
    // Steps over the sign, then removes leading zeros from the exponent. The bound `digits + 1`
    // keeps at least one digit.
    std::size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) ++digits;
    while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
  }
  out += text;
}

void appendString(std::string& out, const std::string& text) {
  // Goes through a JSON value to get quoting and escaping. The replace handler substitutes invalid
  // UTF-8, where the default would throw.
  out += Value(text).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

void appendText(std::string& out, const Value& value, int indent, int depth, bool sortMembers);

void appendNewline(std::string& out, int indent, int depth) {
  // An indent of 0 means compact text, so no line breaks are written at all.
  if (indent <= 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent * depth), ' ');
}

// Writes the value recursively. `depth` counts the enclosing containers: members are indented one
// level deeper than the closing bracket, which returns to the container's own level.
void appendText(std::string& out, const Value& value, int indent, int depth, bool sortMembers) {
  switch (value.type()) {
    case Value::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      // Pointers to the object's own keys avoid copying names just to sort them; `value` is not
      // changed while they are in use.
      std::vector<const std::string*> names;
      names.reserve(value.size());
      for (const auto& [name, member] : value.items()) names.push_back(&name);
      if (sortMembers) {
        // Plain byte order, so upper-case names come before lower-case ones.
        std::sort(names.begin(), names.end(), [](const auto* a, const auto* b) { return *a < *b; });
      }
      out += '{';
      bool first = true;
      for (const std::string* name : names) {
        if (!first) out += ',';
        first = false;
        appendNewline(out, indent, depth + 1);
        appendString(out, *name);
        out += indent > 0 ? ": " : ":";
        appendText(out, value.at(*name), indent, depth + 1, sortMembers);
      }
      appendNewline(out, indent, depth);
      out += '}';
      return;
    }
    case Value::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        appendNewline(out, indent, depth + 1);
        appendText(out, element, indent, depth + 1, sortMembers);
      }
      appendNewline(out, indent, depth);
      out += ']';
      return;
    }
    case Value::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      return;
    case Value::value_t::number_float:
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
      appendNumber(out, value);
      return;
    default:
      out += value.dump();
  }
}

// The defaults give compact text in document order, as previews and identities need it; the
// normaliser and the patch ask for an indent of 2.
std::string jsonText(const Value& value, int indent = 0, bool sortMembers = false) {
  std::string out;
  appendText(out, value, indent, 0, sortMembers);
  return out;
}

// ---- values -------------------------------------------------------------------------------

std::string typeName(const Value& value) {
  // Integers and floats share the name "number", so going from 1 to 1.5 is a value change and not
  // a type change.
  if (value.is_null()) return "null";
  if (value.is_array()) return "array";
  if (value.is_object()) return "object";
  if (value.is_string()) return "string";
  if (value.is_number()) return "number";
  if (value.is_boolean()) return "boolean";
  return "undefined";
}

// Equal as the page's engine would find their compact texts: members in their order, numbers
// by value.
bool sameValue(const Value& a, const Value& b) {
  // Must come before the type check, because the library stores 1 and 1.0 under different types.
  // Comparing as doubles also makes 9007199254740993 equal to 9007199254740992, since a double
  // cannot hold the first.
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto left = a.items().begin();
    auto right = b.items().begin();
    // The equal sizes checked above keep `right` from running past its end. Names are compared by
    // position, so {"a":1,"b":2} and {"b":2,"a":1} are not the same here, although the path walk,
    // which looks members up by name, finds no change between them.
    for (; left != a.items().end(); ++left, ++right) {
      if (left.key() != right.key() || !sameValue(left.value(), right.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameValue(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

std::optional<std::string> preview(const Value& value) {
  // Containers have no preview, so callers see an absent value for them.
  if (value.is_object() || value.is_array()) return std::nullopt;
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // Cut at a character, never inside one.
    std::size_t pos = 0;
    std::size_t characters = 0;
    while (pos < text.size() && characters < maxPreviewLength) {
      // Advances by at least one byte, so the loop ends even if the decoder reports a length of 0.
      pos += std::max<std::size_t>(1, platform::decodeUtf8(text, pos).length);
      ++characters;
    }
    // Text left over means the limit was hit; a string of exactly `maxPreviewLength` characters is
    // shown whole. The dots go inside the quotes, so the preview remains valid JSON that
    // `toJsonPatch` can parse.
    if (pos < text.size()) return jsonText(Value(text.substr(0, pos) + "..."));
  }
  return jsonText(value);
}

std::optional<Value> parseBody(std::string_view body) {
  auto parsed = model::json_io::parseText(body);
  // A parse error becomes an absent value, and each caller decides what that means.
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

bool isStructured(const Value& value) {
  return value.is_object() || value.is_array();
}

// ---- ignore rules -------------------------------------------------------------------------

bool looksLikeTimestamp(const Value* value) {
  // Null stands for the side on which the member does not exist.
  if (value == nullptr) return false;
  if (value->is_number()) {
    const double n = value->get<double>();
    // Milliseconds above 10^12, seconds up to it; either way a date after 1970 and before
    // 10^15 ms. 10^12 itself is 10^15 ms as seconds.
    return n > 0 && n < 1e15 && n != 1e12;
  }
  if (!value->is_string()) return false;
  const auto& text = value->get_ref<const std::string&>();
  // Only the first ten characters are examined, and only their shape. "2024-05-01T10:00:00Z"
  // passes, "2024/05/01" fails at index 4, and the ranges of month and day are not checked.
  static constexpr std::string_view shape = "dddd-dd-dd";
  if (text.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !platform::isAsciiDigit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

bool looksLikeIdName(std::string_view name) {
  // A test on the ending, ignoring case: `userId` and `ORDER_ID` match, and so does `paid`.
  const std::string lower = platform::toLowerAscii(name);
  return lower.ends_with("id") || lower.find("uuid") != std::string::npos;
}

// Decides for both the path walk and the normaliser whether something is left out. It keeps only a
// reference to the options, so they must outlive it.
class Rules {
 public:
  explicit Rules(const CompareOptions& options) : options_(options) {}

  [[nodiscard]] bool ignored(const std::string& path, std::string_view name, const Value* left,
                             const Value* right) const {
    for (const auto& prefix : options_.customIgnorePaths) {
      // A text prefix, not a whole-segment match: "$.user" covers "$.user.name" and also
      // "$.username". An empty prefix would match every path.
      if (path.starts_with(prefix)) return true;
    }
    if (options_.ignoreIds && looksLikeIdName(name)) return true;
    // One side looking like a timestamp is enough, so a date that turns into null is ignored too.
    return options_.ignoreTimestamps && (looksLikeTimestamp(left) || looksLikeTimestamp(right));
  }

 private:
  const CompareOptions& options_;
};

// What an array element is known by when order does not count.
std::optional<std::string> identity(const Value& element) {
  // Scalars are known by their JSON text, which keeps the quotes: the string "1" and the number 1
  // stay distinct.
  if (!isStructured(element)) return jsonText(element);
  if (!element.is_object()) return std::nullopt;
  // The first of these names holding a string or number wins, so {"id":null,"key":"a"} is known as
  // "key:a". The name is part of the identity, which keeps an `id` of 5 apart from a `key` of 5.
  for (const char* name : {"id", "uuid", "_id", "key"}) {
    const auto it = element.find(name);
    if (it == element.end()) continue;
    if (it->is_string()) return std::string(name) + ":" + it->get<std::string>();
    if (it->is_number()) return std::string(name) + ":" + jsonText(*it);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> identities(const Value& array) {
  std::vector<std::string> out;
  out.reserve(array.size());
  for (const auto& element : array) {
    auto id = identity(element);
    // All or nothing: one element without an identity, such as a nested array, makes the callers
    // fall back to comparing or keeping elements by position.
    if (!id) return std::nullopt;
    out.push_back(std::move(*id));
  }
  return out;
}

// ---- changed paths ------------------------------------------------------------------------

class PathWalk {
 public:
  // Keeps references to the options and the result, so both must outlive the walk; changes are
  // appended to `result` as they are found.
  PathWalk(const CompareOptions& options, ChangedPathsResult& result)
      : options_(options), rules_(options), result_(result) {}

  void walk(const Value& left, const Value& right, const std::string& path, std::string_view name) {
    if (full()) return;
    // Comes before any comparison, so nothing below an ignored path is visited or counted.
    if (rules_.ignored(path, name, &left, &right)) return;
    std::string leftType = typeName(left);
    std::string rightType = typeName(right);
    // A type change ends the descent, because the two sides have no members or elements left to
    // pair up.
    if (leftType != rightType) {
      record(path, ChangeKind::typeChanged, std::move(leftType), std::move(rightType),
             preview(left), preview(right));
      ++result_.structureChanges;
      return;
    }
    if (left.is_object()) {
      walkObjects(left, right, path);
    } else if (left.is_array()) {
      walkArrays(left, right, path);
    } else if (!sameValue(left, right)) {
      record(path, ChangeKind::modified, std::move(leftType), std::move(rightType), preview(left),
             preview(right));
      ++result_.valueChanges;
    }
  }

 private:
  bool full() {
    // Once the cap is reached, the next attempt to go on sets the flag. It says that the walk
    // stopped looking, not that another change was found.
    if (result_.paths.size() < maxChangedPaths) return false;
    result_.truncated = true;
    return true;
  }

  void record(const std::string& path, ChangeKind kind, std::string leftType, std::string rightType,
              std::optional<std::string> leftValue, std::optional<std::string> rightValue) {
    result_.paths.push_back({path, kind, std::move(leftType), std::move(rightType),
                             std::move(leftValue), std::move(rightValue)});
  }

  void walkObjects(const Value& left, const Value& right, const std::string& path) {
    // Removed members come first, then added ones, then the members both sides share. When the cap
    // is near, an object's own structural changes are therefore listed before any deeper ones.
    for (const auto& [name, value] : left.items()) {
      if (right.contains(name)) continue;
      const std::string at = path + "." + name;
      // The missing side is passed as null, so the timestamp rule judges the existing value alone.
      if (full() || rules_.ignored(at, name, &value, nullptr)) continue;
      record(at, ChangeKind::removed, typeName(value), "", preview(value), std::nullopt);
      ++result_.structureChanges;
    }
    for (const auto& [name, value] : right.items()) {
      if (left.contains(name)) continue;
      const std::string at = path + "." + name;
      if (full() || rules_.ignored(at, name, nullptr, &value)) continue;
      record(at, ChangeKind::added, "", typeName(value), std::nullopt, preview(value));
      ++result_.structureChanges;
    }
    for (const auto& [name, value] : left.items()) {
      const auto other = right.find(name);
      // Shared members are paired by name, so a different member order alone records nothing.
      if (other != right.end()) walk(value, *other, path + "." + name, name);
    }
  }

  void walkArrays(const Value& left, const Value& right, const std::string& path) {
    if (options_.ignoreArrayOrder) {
      auto leftIds = identities(left);
      auto rightIds = identities(right);
      // Compares the two sets of identities and nothing more. Repeats collapse, so [1,1,2] and
      // [1,2] do not differ, and an element known by the same id on both sides is not walked
      // further.
      if (leftIds && rightIds) {
        const std::set<std::string> leftSet(leftIds->begin(), leftIds->end());
        const std::set<std::string> rightSet(rightIds->begin(), rightIds->end());
        // With equal sizes, finding every left identity on the right is enough to prove the sets
        // equal.
        const bool differ = leftSet.size() != rightSet.size() ||
                            std::any_of(leftSet.begin(), leftSet.end(),
                                        [&](const auto& id) { return !rightSet.contains(id); });
        if (differ) {
          // Needs no `full` check of its own: `walk` made one just before, and nothing has been
          // recorded since.
          record(path, ChangeKind::modified, "array", "array", std::nullopt, std::nullopt);
          ++result_.valueChanges;
        }
        return;
      }
    }
    // A length change is one entry on the array itself. [1,2,3] against [1,5] records "array[3]"
    // to "array[2]" and then 2 to 5 at index 1, two value changes in all; the surplus third
    // element is not listed separately.
    if (left.size() != right.size()) {
      record(path, ChangeKind::modified, "array[" + std::to_string(left.size()) + "]",
             "array[" + std::to_string(right.size()) + "]", std::nullopt, std::nullopt);
      ++result_.valueChanges;
    }
    const std::size_t shared = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < shared; ++i) {
      const std::string index = std::to_string(i);
      walk(left[i], right[i], path + "[" + index + "]", index);
    }
  }

  const CompareOptions& options_;
  Rules rules_;
  ChangedPathsResult& result_;
};

// ---- normalising --------------------------------------------------------------------------

// Letters first by their case-less form, so "b" sorts between "A" and "C".
bool textBefore(const std::string& a, const std::string& b) {
  const std::string foldedA = platform::toLowerAscii(a);
  const std::string foldedB = platform::toLowerAscii(b);
  // Names that differ only in case fall through to the exact comparison, which gives them a fixed
  // order.
  if (foldedA != foldedB) return foldedA < foldedB;
  return a < b;
}

// Returns a copy of the value without the ignored members, recursing with the same path form as
// the walk so that custom ignore paths mean the same in both.
Value cleaned(const Value& value, const std::string& path, const Rules& rules,
              const CompareOptions& options) {
  if (value.is_object()) {
    Value out = Value::object();
    for (const auto& [name, member] : value.items()) {
      const std::string at = path + "." + name;
      // There is a single body here, so the right side is always null.
      if (rules.ignored(at, name, &member, nullptr)) continue;
      out[name] = cleaned(member, at, rules, options);
    }
    return out;
  }
  if (!value.is_array()) return value;
  std::vector<std::pair<std::string, Value>> elements;
  elements.reserve(value.size());
  // Only object members are dropped. Elements are cleaned where they stand, and their paths use
  // the original index, before any sorting.
  for (std::size_t i = 0; i < value.size(); ++i) {
    elements.emplace_back(std::string(),
                          cleaned(value[i], path + "[" + std::to_string(i) + "]", rules, options));
  }
  if (options.ignoreArrayOrder) {
    // Known by what the element was before cleaning: an ignored id still orders its object.
    if (auto ids = identities(value)) {
      // `ids` comes from the same array in the same order, so index `i` belongs to the same
      // element in both lists.
      for (std::size_t i = 0; i < elements.size(); ++i) elements[i].first = std::move((*ids)[i]);
      // Stable, so elements with equal identities keep their order. Identities sort as text:
      // "id:10" comes before "id:9".
      std::stable_sort(elements.begin(), elements.end(),
                       [](const auto& a, const auto& b) { return textBefore(a.first, b.first); });
    }
  }
  Value out = Value::array();
  for (auto& [id, element] : elements) out.push_back(std::move(element));
  return out;
}

std::string headerValueText(const model::HeaderValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  const auto& list = std::get<std::vector<std::string>>(value);
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Display text only. The list ["a","b"] reads the same as the single text "a, b", but
    // `headerRows` compares the stored values and reports those two as changed.
    if (i > 0) out += ", ";
    out += list[i];
  }
  return out;
}

// Returns a pointer into `headers`, valid only as long as they are. When a name occurs in several
// spellings, the first one wins.
const model::HeaderValue* findHeader(const model::ResponseHeaders& headers,
                                     const std::string& lowerName) {
  for (const auto& [name, value] : headers) {
    if (platform::equalsIgnoreCase(name, lowerName)) return &value;
  }
  return nullptr;
}

// Lower-case names in order, each once.
std::vector<std::string> headerNames(const model::ResponseHeaders& headers) {
  std::vector<std::string> names;
  for (const auto& [name, value] : headers) {
    std::string lower = platform::toLowerAscii(name);
    // Names that differ only in case collapse into one, at the place of the first.
    if (std::find(names.begin(), names.end(), lower) == names.end())
      names.push_back(std::move(lower));
  }
  return names;
}

bool bodiesEqual(const std::string& a, const std::string& b) {
  // An empty body equals only another empty one and is never parsed.
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (a == b) return true;
  // Comes after the exact comparison, so large identical bodies still count as equal. Beyond the
  // limit, any difference in the text counts as a difference.
  if (a.size() > maxComparedBodyLength || b.size() > maxComparedBodyLength) return false;
  const auto left = parseBody(a);
  const auto right = parseBody(b);
  // Parsed comparison is for objects and arrays only: {"a":1} equals { "a": 1.0 }, but the bare
  // bodies 1 and 1.0 differ.
  if (!left || !right || !isStructured(*left) || !isStructured(*right)) return false;
  return sameValue(*left, *right);
}

}  // namespace

std::string_view changeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added:
      return "added";
    case ChangeKind::removed:
      return "removed";
    case ChangeKind::modified:
      return "modified";
    case ChangeKind::typeChanged:
      return "type_changed";
  }
  return "modified";
}

ComparisonResult compareResponses(const model::ResponseRecord& baseline,
                                  const model::ResponseRecord& compareTo) {
  ComparisonResult result;
  result.statusDiffers = baseline.metadata.status != compareTo.metadata.status;
  // Sorts the rows of `headerRows` into lists, so this verdict and the header table follow the
  // same matching rule.
  for (auto& row : headerRows(baseline.metadata.headers, compareTo.metadata.headers)) {
    auto& list = row.status == "added"     ? result.headers.added
                 : row.status == "removed" ? result.headers.removed
                 : row.status == "changed" ? result.headers.changed
                                           : result.headers.unchanged;
    // `list` refers to one of the four lists in `result`, chosen by status; anything that is not
    // added, removed or changed lands in `unchanged`.
    list.push_back(std::move(row.name));
  }
  result.bodyDiffers = !bodiesEqual(baseline.body, compareTo.body);
  result.identical = !result.statusDiffers && result.headers.added.empty() &&
                     result.headers.removed.empty() && result.headers.changed.empty() &&
                     !result.bodyDiffers;
  return result;
}

std::vector<HeaderRow> headerRows(const model::ResponseHeaders& baseline,
                                  const model::ResponseHeaders& compareTo) {
  std::vector<HeaderRow> rows;
  for (const auto& name : headerNames(baseline)) {
    // Cannot be null, because the name was taken from these same headers; it is dereferenced below
    // without a check.
    const auto* left = findHeader(baseline, name);
    const auto* right = findHeader(compareTo, name);
    // Starts out as removed and is corrected below if the other side has the header.
    HeaderRow row{name, headerValueText(*left), std::nullopt, "removed"};
    if (right != nullptr) {
      row.compareTo = headerValueText(*right);
      // A list equals a list with the same items in order; texts compare exactly.
      row.status = *left == *right ? "unchanged" : "changed";
    }
    rows.push_back(std::move(row));
  }
  for (const auto& name : headerNames(compareTo)) {
    // Headers on both sides already have a row, so only new ones are added, after all the
    // baseline's rows.
    if (findHeader(baseline, name) != nullptr) continue;
    rows.push_back({name, std::nullopt, headerValueText(*findHeader(compareTo, name)), "added"});
  }
  return rows;
}

ChangedPathsResult computeChangedPaths(std::string_view baseline, std::string_view compareTo,
                                       const CompareOptions& options) {
  ChangedPathsResult result;
  const auto left = parseBody(baseline);
  const auto right = parseBody(compareTo);
  // If either body is not JSON, the result has no paths and zero counts, which looks the same as
  // two equal bodies.
  if (!left || !right) return result;
  PathWalk(options, result).walk(*left, *right, "$", "");
  return result;
}

std::string normalizeJsonForDiff(std::string_view body, const CompareOptions& options) {
  // Every early return hands the body back unchanged, so a line diff still has text to work on.
  if (body.size() > maxComparedBodyLength) return std::string(body);
  const std::string_view trimmed = platform::trimJsonSpace(body);
  // A cheap look at the outer brackets spares HTML, plain text and bare scalars a parse.
  const bool looksStructured =
      trimmed.size() >= 2 && ((trimmed.front() == '{' && trimmed.back() == '}') ||
                              (trimmed.front() == '[' && trimmed.back() == ']'));
  if (!looksStructured) return std::string(body);
  const auto parsed = parseBody(body);
  if (!parsed) return std::string(body);
  const Rules rules(options);
  // Sorted names and one member per line keep a different member order or spacing from showing up
  // in the diff.
  return jsonText(cleaned(*parsed, "$", rules, options), 2, true);
}

std::string formatChangedPathsText(const ChangedPathsResult& result) {
  std::vector<std::string> lines = {"Changed Paths Summary", std::string(21, '='),
                                    "Structure changes: " + std::to_string(result.structureChanges),
                                    "Value changes: " + std::to_string(result.valueChanges)};
  if (result.truncated) lines.emplace_back("(Results truncated - too many changes)");
  // Leaves a blank line between the summary and the first group.
  lines.emplace_back();

  // Collects the paths of one kind in the order they were found and prints nothing, not even a
  // title, if there are none.
  const auto group = [&](ChangeKind kind, const std::string& title, bool blankAfter, auto line) {
    std::vector<const ChangedPath*> paths;
    for (const auto& path : result.paths) {
      if (path.kind == kind) paths.push_back(&path);
    }
    if (paths.empty()) return;
    lines.push_back(title + " (" + std::to_string(paths.size()) + "):");
    for (const auto* path : paths) lines.push_back(line(*path));
    // The last group adds no blank line. When it is empty, the text ends with the line break left
    // by the blank line before it.
    if (blankAfter) lines.emplace_back();
  };
  group(ChangeKind::added, "Added", true, [](const ChangedPath& p) {
    return "  + " + p.path + (p.rightValue ? " = " + *p.rightValue : "");
  });
  group(ChangeKind::removed, "Removed", true, [](const ChangedPath& p) {
    return "  - " + p.path + (p.leftValue ? " (was " + *p.leftValue + ")" : "");
  });
  group(ChangeKind::typeChanged, "Type Changed", true, [](const ChangedPath& p) {
    return "  ~ " + p.path + ": " + p.leftType + " \u2192 " + p.rightType;
  });
  group(ChangeKind::modified, "Modified", false, [](const ChangedPath& p) {
    // Arrays whose length or set of elements changed have no previews, so only their path is
    // shown.
    return "  ~ " + p.path +
           (p.leftValue && p.rightValue ? ": " + *p.leftValue + " \u2192 " + *p.rightValue : "");
  });

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string toJsonPatch(const ChangedPathsResult& result) {
  Value operations = Value::array();
  for (const auto& path : result.paths) {
    std::string pointer;
    // Starts at 1 to skip the `$`. "$.items[2].id" becomes "/items/2/id": a dot or opening bracket
    // turns into a slash and the closing bracket is dropped. A change at the root gives the empty
    // pointer, which in JSON Pointer means the whole document.
    for (std::size_t i = 1; i < path.path.size(); ++i) {
      const char c = path.path[i];
      if (c == '.' || c == '[') {
        pointer += '/';
      } else if (c != ']') {
        pointer += c;
      }
    }
    Value operation = Value::object();
    const bool add = path.kind == ChangeKind::added;
    const bool remove = path.kind == ChangeKind::removed;
    // Modified and type-changed entries both become a replace.
    operation["op"] = add ? "add" : remove ? "remove" : "replace";
    operation["path"] = pointer;
    if (!remove) {
      // The preview is JSON text of our own making; an absent one leaves the member out, as the
      // page's writer leaves out an undefined value.
      if (path.rightValue) {
        if (auto value = parseBody(*path.rightValue)) operation["value"] = std::move(*value);
      }
    }
    operations.push_back(std::move(operation));
  }
  return jsonText(operations, 2);
}

const ChangedPathsResult* ChangedPathsMemory::find(const std::string& baselineId,
                                                   const std::string& compareToId,
                                                   const CompareOptions& options) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.baselineId == baselineId && entry.compareToId == compareToId &&
           entry.options == options;
  });
  if (it == entries_.end()) return nullptr;
  // Moves the hit to the front, which keeps the list ordered by last use. `splice` relinks the
  // node without copying the result. The returned pointer holds only until `remember` replaces or
  // evicts that entry.
  entries_.splice(entries_.begin(), entries_, it);
  return &entries_.front().result;
}

void ChangedPathsMemory::remember(std::string baselineId, std::string compareToId,
                                  CompareOptions options, ChangedPathsResult result) {
  // Removes an earlier result for the same pair and options first, so that a key occurs at most
  // once.
  entries_.remove_if([&](const Entry& entry) {
    return entry.baselineId == baselineId && entry.compareToId == compareToId &&
           entry.options == options;
  });
  entries_.push_front(
      {std::move(baselineId), std::move(compareToId), std::move(options), std::move(result)});
  // Each call adds at most one entry, so dropping one is enough, and the one at the back was used
  // longest ago.
  if (entries_.size() > capacity) entries_.pop_back();
}

}  // namespace vorlent::engine

#pragma once

// The one way big JSON texts are read: simdjson's document behind a small read-only view, so
// that the importers and the specification pipeline walk big documents without building a
// tree of one allocation per value. `JsonNode` gives the same view of the general reader's
// tree (which also holds YAML), so walks can be written once for both.
//
// The fast reader only takes texts it reads exactly as the general reader does; for any other
// text the caller uses the general reader, whose values and errors stay the reference.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/json_text.h"

namespace vorlent::io {

class JsonNode {
 public:
  explicit JsonNode(const Json& value) : value_(&value) {}

  [[nodiscard]] bool isObject() const { return value_->is_object(); }
  [[nodiscard]] bool isArray() const { return value_->is_array(); }
  [[nodiscard]] bool isString() const { return value_->is_string(); }
  [[nodiscard]] bool isNull() const { return value_->is_null(); }
  [[nodiscard]] bool isBool() const { return value_->is_boolean(); }
  [[nodiscard]] bool isNumber() const { return value_->is_number(); }
  [[nodiscard]] bool boolValue() const { return value_->get<bool>(); }
  [[nodiscard]] double numberValue() const { return value_->get<double>(); }
  // Text of a string value; only valid while the document lives.
  [[nodiscard]] std::string_view text() const { return value_->get_ref<const std::string&>(); }

  [[nodiscard]] std::optional<JsonNode> member(std::string_view key) const {
    const Json* found = io::member(*value_, key);
    if (found == nullptr) return std::nullopt;
    return JsonNode(*found);
  }
  // The list element at `index`, or nothing when there is none or this is no list.
  [[nodiscard]] std::optional<JsonNode> element(std::size_t index) const {
    if (!value_->is_array() || index >= value_->size()) return std::nullopt;
    return JsonNode((*value_)[index]);
  }
  // Members of an object or elements of a list; 0 for anything else.
  [[nodiscard]] std::size_t size() const { return value_->is_structured() ? value_->size() : 0; }

  // Calls `visit` with each element of a list; nothing for other values.
  template <typename Visit>
  void forEachElement(Visit&& visit) const {
    if (!value_->is_array()) return;
    for (const Json& element : *value_) visit(JsonNode(element));
  }

  // Calls `visit(key, node)` for each member of an object, in order; nothing for other values.
  template <typename Visit>
  void forEachMember(Visit&& visit) const {
    if (!value_->is_object()) return;
    for (const auto& [key, value] : value_->items()) visit(std::string_view(key), JsonNode(value));
  }

  [[nodiscard]] std::optional<std::string> scalarText() const { return io::scalarText(*value_); }
  [[nodiscard]] Json toJson() const { return *value_; }

 private:
  const Json* value_;
};

class FastNode {
 public:
  explicit FastNode(simdjson::dom::element value) : value_(value) {}

  [[nodiscard]] bool isObject() const { return type() == Type::OBJECT; }
  [[nodiscard]] bool isArray() const { return type() == Type::ARRAY; }
  [[nodiscard]] bool isString() const { return type() == Type::STRING; }
  [[nodiscard]] bool isNull() const { return type() == Type::NULL_VALUE; }
  [[nodiscard]] bool isBool() const { return type() == Type::BOOL; }
  [[nodiscard]] bool isNumber() const {
    const Type t = type();
    return t == Type::INT64 || t == Type::UINT64 || t == Type::DOUBLE;
  }
  [[nodiscard]] bool boolValue() const { return value_.get_bool().value_unsafe(); }
  [[nodiscard]] double numberValue() const;
  // Text of a string value; only valid while the document lives.
  [[nodiscard]] std::string_view text() const { return value_.get_string().value_unsafe(); }

  // Keys are distinct in a document of the fast reader, so the first match is the only one.
  [[nodiscard]] std::optional<FastNode> member(std::string_view key) const;
  // The list element at `index`, or nothing when there is none or this is no list.
  [[nodiscard]] std::optional<FastNode> element(std::size_t index) const;
  // Members of an object or elements of a list; 0 for anything else.
  [[nodiscard]] std::size_t size() const;

  template <typename Visit>
  void forEachElement(Visit&& visit) const {
    if (!isArray()) return;
    // Copied out of the result first: the range must not point into a temporary.
    const simdjson::dom::array array = value_.get_array().value_unsafe();
    for (simdjson::dom::element element : array) visit(FastNode(element));
  }

  // Calls `visit(key, node)` for each member of an object, in order; nothing for other values.
  template <typename Visit>
  void forEachMember(Visit&& visit) const {
    if (!isObject()) return;
    const simdjson::dom::object object = value_.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair field : object) {
      visit(field.key, FastNode(field.value));
    }
  }

  [[nodiscard]] std::optional<std::string> scalarText() const;
  // A copy in the general reader's shapes (non-negative whole numbers unsigned).
  [[nodiscard]] Json toJson() const;

 private:
  using Type = simdjson::dom::element_type;
  [[nodiscard]] Type type() const { return value_.type(); }

  simdjson::dom::element value_;
};

// A document of the fast reader with the memory its nodes point into.
class FastJsonDocument {
 public:
  // The document, or null when the fast reader does not take the text: not JSON, nesting
  // deeper than `maxDepth`, or anything the general reader reads otherwise (a repeated key,
  // `-0`, numbers simdjson cannot hold). When at least simdjson's padding of bytes past the
  // text's end may be read (`readableAfter`, e.g. a string's spare capacity), the text is
  // read where it lies; otherwise the parser reads a copy.
  static std::unique_ptr<FastJsonDocument> parse(std::string_view text, std::size_t maxDepth,
                                                 std::size_t readableAfter);
  // An import text (cleanImportText leaves spare capacity past its end), nesting bounded by
  // maxImportDepth.
  static std::unique_ptr<FastJsonDocument> parse(const std::string& text);

  FastJsonDocument(const FastJsonDocument&) = delete;
  FastJsonDocument& operator=(const FastJsonDocument&) = delete;
  ~FastJsonDocument();

  [[nodiscard]] FastNode root() const { return FastNode(root_); }

 private:
  FastJsonDocument() = default;

  std::unique_ptr<simdjson::dom::parser> parser_;
  simdjson::dom::element root_;
};

}  // namespace vorlent::io

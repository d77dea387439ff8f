#pragma once

// One read-only way to look at a parsed JSON value, whichever parser built it, so that the
// importers walking big documents are written once. `JsonNode` views the general reader's
// document (which also holds YAML), `FastNode` a document of the fast reader, which takes big
// files in a fraction of the time and memory churn.
//
// Both answer alike for every document the fast reader takes: an object that repeats a key
// shows its last value, numbers print as the general reader prints them.
#include <simdjson.h>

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

  // Calls `visit` with each element of a list; nothing for other values.
  template <typename Visit>
  void forEachElement(Visit&& visit) const {
    if (!value_->is_array()) return;
    for (const Json& element : *value_) visit(JsonNode(element));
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
  [[nodiscard]] std::string_view text() const { return value_.get_string().value_unsafe(); }

  [[nodiscard]] std::optional<FastNode> member(std::string_view key) const;

  template <typename Visit>
  void forEachElement(Visit&& visit) const {
    if (!isArray()) return;
    // Copied out of the result first: the range must not point into a temporary.
    const simdjson::dom::array array = value_.get_array().value_unsafe();
    for (simdjson::dom::element element : array) visit(FastNode(element));
  }

  [[nodiscard]] std::optional<std::string> scalarText() const;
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
  // deeper than maxImportDepth, or numbers it cannot hold (the general reader then decides).
  // `text` is expected cleaned (cleanImportText); spare capacity of 64 bytes past its end saves
  // a copy.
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

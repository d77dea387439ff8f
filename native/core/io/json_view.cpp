#include "io/json_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/run_beside.h"

namespace vorlent::io {

static_assert(cleanTextSpareCapacity >= simdjson::SIMDJSON_PADDING,
              "cleaned import texts are read by the fast reader without a copy");

double FastNode::numberValue() const {
  switch (type()) {
    case Type::INT64:
      return static_cast<double>(value_.get_int64().value_unsafe());
    case Type::UINT64:
      return static_cast<double>(value_.get_uint64().value_unsafe());
    default:
      return value_.get_double().value_unsafe();
  }
}

std::optional<FastNode> FastNode::member(std::string_view key) const {
  if (!isObject()) return std::nullopt;
  const simdjson::dom::object object = value_.get_object().value_unsafe();
  for (const simdjson::dom::key_value_pair field : object) {
    if (field.key == key) return FastNode(field.value);
  }
  return std::nullopt;
}

std::optional<FastNode> FastNode::element(std::size_t index) const {
  if (!isArray()) return std::nullopt;
  simdjson::dom::element found;
  if (value_.get_array().value_unsafe().at(index).get(found) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return FastNode(found);
}

std::size_t FastNode::size() const {
  if (isArray()) return value_.get_array().value_unsafe().size();
  if (isObject()) return value_.get_object().value_unsafe().size();
  return 0;
}

std::optional<std::string> FastNode::scalarText() const {
  switch (type()) {
    case Type::STRING:
      return std::string(text());
    case Type::BOOL:
      return std::string(boolValue() ? "true" : "false");
    case Type::INT64:
    case Type::UINT64:
    case Type::DOUBLE:
      return toJson().dump();
    default:
      return std::nullopt;
  }
}

Json FastNode::toJson() const {
  switch (type()) {
    case Type::OBJECT: {
      Json out = Json::object();
      auto& members = *out.get_ptr<Json::object_t*>();
      members.reserve(size());
      // Keys are distinct, so members go straight to the end.
      forEachMember([&members](std::string_view key, FastNode value) {
        members.emplace_back(std::string(key), value.toJson());
      });
      return out;
    }
    case Type::ARRAY: {
      Json out = Json::array();
      auto& items = *out.get_ptr<Json::array_t*>();
      items.reserve(size());
      forEachElement([&items](FastNode element) { items.push_back(element.toJson()); });
      return out;
    }
    case Type::STRING:
      return std::string(text());
    case Type::INT64: {
      // The general reader stores non-negative integers unsigned.
      const std::int64_t number = value_.get_int64().value_unsafe();
      if (number >= 0) return static_cast<std::uint64_t>(number);
      return number;
    }
    case Type::UINT64:
      return value_.get_uint64().value_unsafe();
    case Type::DOUBLE:
      return value_.get_double().value_unsafe();
    case Type::BOOL:
      return boolValue();
    default:
      return nullptr;
  }
}

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Setting up a parser's buffers for a big file costs several times more than reading the file,
// so each thread keeps one parser between documents. One grown for texts larger than this is
// let go after use instead of holding its memory.
constexpr std::size_t keptParserCapacity = std::size_t{16} << 20U;

thread_local std::unique_ptr<simdjson::dom::parser> keptParser;

// The walk below recurses once per level; deeper limits than this are not asked for.
constexpr std::size_t maxCheckedDepth = 1024;

// Whether the text may hold the number -0, which the general reader keeps as a signed whole
// number and simdjson as an unsigned one. Strings that merely end the same way count too.
bool mayHoldNegativeZero(std::string_view text) {
  std::size_t pos = 0;
  while ((pos = text.find("-0", pos)) != std::string_view::npos) {
    pos += 2;
    if (pos == text.size()) return true;
    const char next = text[pos];
    if (next == ',' || next == '}' || next == ']' || next == ' ' || next == '\t' || next == '\n' ||
        next == '\r') {
      return true;
    }
  }
  return false;
}

// Whether the document holds what the general reader would hold: no repeated keys (that reader
// keeps the last value at the first place) and no deeper nesting than asked for.
class Checker {
 public:
  explicit Checker(std::size_t maxDepth) : maxDepth_(std::min(maxDepth, maxCheckedDepth)) {}

  bool check(element value, std::size_t depth) {
    switch (value.type()) {
      case element_type::OBJECT: {
        if (depth + 1 > maxDepth_) return false;
        const simdjson::dom::object object = value.get_object().value_unsafe();
        const std::size_t base = keys_.size();
        for (const simdjson::dom::key_value_pair field : object) {
          keys_.push_back(field.key);
          if (!check(field.value, depth + 1)) return false;
        }
        const bool distinct = distinctKeys(base);
        keys_.resize(base);
        return distinct;
      }
      case element_type::ARRAY: {
        if (depth + 1 > maxDepth_) return false;
        const simdjson::dom::array array = value.get_array().value_unsafe();
        for (element item : array) {
          if (!check(item, depth + 1)) return false;
        }
        return true;
      }
      default:
        return true;
    }
  }

 private:
  bool distinctKeys(std::size_t base) {
    const std::size_t count = keys_.size() - base;
    if (count < 2) return true;
    const auto first = keys_.begin() + static_cast<std::ptrdiff_t>(base);
    if (count <= 16) {
      for (auto a = first; a != keys_.end(); ++a) {
        for (auto b = a + 1; b != keys_.end(); ++b) {
          if (*a == *b) return false;
        }
      }
      return true;
    }
    sorted_.assign(first, keys_.end());
    std::sort(sorted_.begin(), sorted_.end());
    return std::adjacent_find(sorted_.begin(), sorted_.end()) == sorted_.end();
  }

  std::size_t maxDepth_;
  // Keys of the objects being checked, innermost last.
  std::vector<std::string_view> keys_;
  std::vector<std::string_view> sorted_;
};

}  // namespace

std::unique_ptr<FastJsonDocument> FastJsonDocument::parse(std::string_view text,
                                                          std::size_t maxDepth,
                                                          std::size_t readableAfter) {
  if (text.empty()) return nullptr;
  // A scan of the whole text, beside the parse for a big one.
  auto noNegativeZero =
      runBeside(text.size() >= kThreadWorthyBytes, [text] { return !mayHoldNegativeZero(text); });
  std::unique_ptr<FastJsonDocument> document(new FastJsonDocument());
  // A document still alive on this thread holds the kept parser; this one then gets its own.
  document->parser_ =
      keptParser ? std::move(keptParser) : std::make_unique<simdjson::dom::parser>();
  simdjson::dom::parser& parser = *document->parser_;
  // simdjson counts the document itself as a level; the exact bound is checked below.
  const std::size_t parserDepth = std::min(maxDepth, maxCheckedDepth) + 2;
  if (parser.capacity() < text.size() || parser.max_depth() != parserDepth) {
    if (parser.allocate(text.size(), parserDepth) != simdjson::SUCCESS) return nullptr;
  }
  // Without room to read past the end of the text, the parser reads a padded copy of it.
  const bool inPlace = readableAfter >= simdjson::SIMDJSON_PADDING;
  element root;
  const bool parsed =
      parser.parse(text.data(), text.size(), !inPlace).get(root) == simdjson::SUCCESS;
  if (!noNegativeZero.get() || !parsed) return nullptr;
  document->root_ = root;
  if (!Checker(maxDepth).check(root, 0)) return nullptr;
  return document;
}

std::unique_ptr<FastJsonDocument> FastJsonDocument::parse(const std::string& text) {
  return parse(text, static_cast<std::size_t>(maxImportDepth), text.capacity() - text.size());
}

FastJsonDocument::~FastJsonDocument() {
  if (parser_ && !keptParser && parser_->capacity() <= keptParserCapacity) {
    keptParser = std::move(parser_);
  }
}

}  // namespace vorlent::io

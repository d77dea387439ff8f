#include "io/json_view.h"

#include <utility>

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
  // The general reader keeps the last of repeated keys; so does this.
  std::optional<FastNode> found;
  const simdjson::dom::object object = value_.get_object().value_unsafe();
  for (const simdjson::dom::key_value_pair field : object) {
    if (field.key == key) found = FastNode(field.value);
  }
  return found;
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
      // Assignment keeps a repeated key at its first place with its last value, as the general
      // reader does.
      const simdjson::dom::object object = value_.get_object().value_unsafe();
      for (const simdjson::dom::key_value_pair field : object) {
        out[std::string(field.key)] = FastNode(field.value).toJson();
      }
      return out;
    }
    case Type::ARRAY: {
      Json out = Json::array();
      forEachElement([&out](FastNode element) { out.push_back(element.toJson()); });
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

// Setting up a parser's buffers for a big file costs several times more than reading the file,
// so each thread keeps one parser between documents. One grown for texts larger than this is
// let go after use instead of holding its memory.
constexpr std::size_t keptParserCapacity = std::size_t{16} << 20U;

thread_local std::unique_ptr<simdjson::dom::parser> keptParser;

}  // namespace

std::unique_ptr<FastJsonDocument> FastJsonDocument::parse(const std::string& text) {
  std::unique_ptr<FastJsonDocument> document(new FastJsonDocument());
  // A document still alive on this thread holds the kept parser; this one then gets its own.
  document->parser_ =
      keptParser ? std::move(keptParser) : std::make_unique<simdjson::dom::parser>();
  simdjson::dom::parser& parser = *document->parser_;
  // With this limit the reader refuses every document nesting deeper than maxImportDepth (and
  // a few at the limit itself, which the general reader then takes): no walk recurses deeper.
  if (parser.capacity() < text.size() ||
      parser.max_depth() != static_cast<std::size_t>(maxImportDepth)) {
    if (parser.allocate(text.size(), static_cast<std::size_t>(maxImportDepth)) !=
        simdjson::SUCCESS) {
      return nullptr;
    }
  }
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return nullptr;
  document->root_ = root;
  return document;
}

FastJsonDocument::~FastJsonDocument() {
  if (parser_ && !keptParser && parser_->capacity() <= keptParserCapacity) {
    keptParser = std::move(parser_);
  }
}

}  // namespace vorlent::io

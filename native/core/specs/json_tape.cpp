#include "specs/json_tape.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/run_beside.h"
#include "platform/huge_pages.h"

namespace vorlent::specs {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The general reader gives up past this depth and hands the text to the library's own one.
constexpr std::size_t kMaxRecursion = 512;

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether every `\u` escape has four hex digits and none of them is a low surrogate: the
// readers differ in what they make of the odd ones, so texts with any go to the general reader.
// A valid pair is sent there too, which only costs time.
bool plainEscapes(std::string_view text) {
  std::size_t pos = 0;
  while ((pos = text.find("\\u", pos)) != std::string_view::npos) {
    pos += 2;
    if (text.size() - pos < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
      if (!isHex(text[pos + i])) return false;
    }
    char first = text[pos];
    char second = text[pos + 1];
    if ((first == 'd' || first == 'D') &&
        ((second >= 'c' && second <= 'f') || (second >= 'C' && second <= 'F'))) {
      return false;
    }
  }
  return true;
}

// Whether the text may hold the number -0, which the general reader keeps as a signed whole
// number and simdjson as an unsigned one. Strings that merely end the same way count too.
bool mayHoldNegativeZero(std::string_view text) {
  std::size_t pos = 0;
  while ((pos = text.find("-0", pos)) != std::string_view::npos) {
    pos += 2;
    if (pos == text.size()) return true;
    char next = text[pos];
    if (next == ',' || next == '}' || next == ']' || next == ' ' || next == '\t' || next == '\n' ||
        next == '\r') {
      return true;
    }
  }
  return false;
}

// Whether the tape holds what the general reader would hold: no repeated keys (that reader
// keeps the last value at the first place) and no deeper nesting than it takes.
class Checker {
 public:
  explicit Checker(std::size_t maxDepth) : maxDepth_(std::min(maxDepth, kMaxRecursion)) {}

  bool check(element value, std::size_t depth) {
    switch (value.type()) {
      case element_type::OBJECT: {
        if (depth + 1 > maxDepth_) return false;
        auto object = value.get_object().value_unsafe();
        std::size_t base = keys_.size();
        for (auto field : object) {
          keys_.push_back(field.key);
          if (!check(field.value, depth + 1)) return false;
        }
        bool distinct = distinctKeys(base);
        keys_.resize(base);
        return distinct;
      }
      case element_type::ARRAY: {
        if (depth + 1 > maxDepth_) return false;
        auto array = value.get_array().value_unsafe();
        for (auto item : array) {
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
    std::size_t count = keys_.size() - base;
    if (count < 2) return true;
    auto first = keys_.begin() + static_cast<std::ptrdiff_t>(base);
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

void JsonTape::FreeBytes::operator()(char* bytes) const {
  std::free(bytes);  // NOLINT(cppcoreguidelines-no-malloc): paired with malloc / aligned_alloc
}

JsonTape::~JsonTape() = default;

std::unique_ptr<JsonTape> JsonTape::read(std::string_view text, std::size_t maxDepth,
                                         std::size_t readableAfter) {
  if (text.empty() || text.front() != '{') return nullptr;
  // Scans of the whole text, beside the parse for a big one.
  auto readAlike = runBeside(text.size() >= kThreadWorthyBytes,
                             [text] { return plainEscapes(text) && !mayHoldNegativeZero(text); });
  std::unique_ptr<JsonTape> tape(new JsonTape());
  // simdjson reads a little past the end of the text; without that room it gets a copy. A
  // big document's copy is megabytes of fresh memory, whose first touch is the slow part.
  const char* input = text.data();
  if (readableAfter < simdjson::SIMDJSON_PADDING) {
    std::size_t bytes = text.size() + simdjson::SIMDJSON_PADDING;
    if (bytes < platform::kHugePageBytes) {
      tape->padded_.reset(static_cast<char*>(std::malloc(bytes)));  // NOLINT: freed by FreeBytes
    } else {
      // Aligned and rounded up, so that huge pages can back all of it.
      bytes = (bytes + platform::kHugePageBytes - 1) & ~(platform::kHugePageBytes - 1);
      // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): freed by FreeBytes
      tape->padded_.reset(static_cast<char*>(std::aligned_alloc(platform::kHugePageBytes, bytes)));
      platform::adviseHugePages(tape->padded_.get(), bytes);
    }
    if (!tape->padded_) return nullptr;
    std::memcpy(tape->padded_.get(), text.data(), text.size());
    std::memset(tape->padded_.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    input = tape->padded_.get();
  }

  auto& parser = tape->parser_;
  std::size_t depthLimit = std::min(maxDepth, kMaxRecursion) + 2;
  if (parser.allocate(text.size(), depthLimit) != simdjson::SUCCESS ||
      parser.doc.allocate(text.size()) != simdjson::SUCCESS) {
    return nullptr;
  }
  std::size_t capacity = parser.capacity();
  platform::adviseHugePages(parser.doc.tape.get(), (capacity + 3) * sizeof(std::uint64_t));
  platform::adviseHugePages(parser.doc.string_buf.get(), 5 * capacity / 3);
  if (parser.implementation) {
    platform::adviseHugePages(parser.implementation->structural_indexes.get(),
                              capacity * sizeof(std::uint32_t));
  }
  if (parser.parse(input, text.size(), false).get(tape->root_) != simdjson::SUCCESS ||
      !readAlike.get()) {
    return nullptr;
  }
  // The tape keeps its own copies of strings and numbers, so the text can go at once.
  tape->padded_.reset();
  if (tape->root_.type() != element_type::OBJECT) return nullptr;
  Checker checker(maxDepth);
  if (!checker.check(tape->root_, 0)) return nullptr;
  return tape;
}

std::optional<std::string_view> tapeText(element object, std::string_view key) {
  if (object.type() != element_type::OBJECT) return std::nullopt;
  auto fields = object.get_object().value_unsafe();
  for (auto field : fields) {
    if (field.key != key) continue;
    if (field.value.type() != element_type::STRING) return std::nullopt;
    return field.value.get_string().value_unsafe();
  }
  return std::nullopt;
}

Json tapeToJson(element value) {
  switch (value.type()) {
    case element_type::OBJECT: {
      Json out = Json::object();
      auto object = value.get_object().value_unsafe();
      auto& members = *out.get_ptr<Json::object_t*>();
      members.reserve(object.size());
      // Keys are distinct, so members go straight to the end.
      for (auto field : object)
        members.emplace_back(std::string(field.key), tapeToJson(field.value));
      return out;
    }
    case element_type::ARRAY: {
      Json out = Json::array();
      auto array = value.get_array().value_unsafe();
      auto& items = *out.get_ptr<Json::array_t*>();
      items.reserve(array.size());
      for (auto item : array) items.push_back(tapeToJson(item));
      return out;
    }
    case element_type::STRING:
      return std::string(value.get_string().value_unsafe());
    case element_type::INT64: {
      std::int64_t number = value.get_int64().value_unsafe();
      if (number >= 0) return static_cast<std::uint64_t>(number);
      return number;
    }
    case element_type::UINT64:
      return value.get_uint64().value_unsafe();
    case element_type::DOUBLE:
      return value.get_double().value_unsafe();
    case element_type::BOOL:
      return value.get_bool().value_unsafe();
    case element_type::NULL_VALUE:
      return nullptr;
  }
  return nullptr;
}

Json tapeStructureView(element root) {
  Json out = Json::object();
  auto& members = *out.get_ptr<Json::object_t*>();
  auto fields = root.get_object().value_unsafe();
  for (auto field : fields) {
    if (field.key == "paths" && field.value.type() == element_type::OBJECT) {
      Json paths = Json::object();
      if (field.value.get_object().value_unsafe().size() > 0) paths[""] = nullptr;
      members.emplace_back("paths", std::move(paths));
    } else if (field.key == "openapi" || field.key == "swagger" || field.key == "info" ||
               field.key == "servers" || field.key == "paths") {
      members.emplace_back(std::string(field.key), tapeToJson(field.value));
    }
  }
  return out;
}

}  // namespace vorlent::specs

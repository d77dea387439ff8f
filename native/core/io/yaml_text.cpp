#include "io/yaml_text.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_set>

namespace vorlent::io {
namespace {

// Aliases let a small file name the same subtree many times, and the walk below copies each
// use; real documents expand little, so the values written out are bounded by the text's size.
constexpr std::size_t maxYamlValues = 1'000'000;
constexpr std::size_t valuesPerInputByte = 64;
constexpr std::size_t minYamlValues = 10'000;

bool isDigits(std::string_view text, std::size_t from = 0) {
  if (from >= text.size()) return false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool isFloatText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    ++i;
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
      digits = true;
    }
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!isDigits(text.substr(i))) return false;
    return true;
  }
  return i == text.size();
}

Json plainScalar(const std::string& text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL")
    return nullptr;
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  const std::size_t sign = text[0] == '+' || text[0] == '-' ? 1 : 0;
  if (isDigits(text, sign)) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == 0) return static_cast<std::int64_t>(value);
  }
  if (text.size() > 2 && text.size() <= 17 && text.starts_with("0x") &&
      text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
    return static_cast<std::int64_t>(std::strtoull(text.c_str() + 2, nullptr, 16));
  }
  if (isFloatText(text)) {
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isfinite(value)) return value;
  }
  return text;
}

class Converter {
 public:
  explicit Converter(std::size_t budget) : budget_(budget) {}

  std::optional<Json> convert(const YAML::Node& node, int depth) {
    if (depth > maxImportDepth || ++values_ > budget_) return std::nullopt;
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        return Json(nullptr);
      case YAML::NodeType::Scalar:
        // "?" marks a plain scalar whose type the reader decides; quoted and tagged ones are text.
        return node.Tag() == "?" ? plainScalar(node.Scalar()) : Json(node.Scalar());
      case YAML::NodeType::Sequence: {
        Json array = Json::array();
        for (const YAML::Node& child : node) {
          auto value = convert(child, depth + 1);
          if (!value) return std::nullopt;
          array.push_back(std::move(*value));
        }
        return array;
      }
      case YAML::NodeType::Map: {
        Json object = Json::object();
        std::unordered_set<std::string> seen;
        for (const auto& pair : node) {
          if (!pair.first.IsScalar()) return std::nullopt;
          const std::string& key = pair.first.Scalar();
          if (!seen.insert(key).second) return std::nullopt;  // a repeated key is an error
          auto value = convert(pair.second, depth + 1);
          if (!value) return std::nullopt;
          object[key] = std::move(*value);
        }
        return object;
      }
    }
    return std::nullopt;
  }

 private:
  std::size_t budget_;
  std::size_t values_ = 0;
};

}  // namespace

std::optional<Json> parseYamlText(std::string_view text) {
  // yaml-cpp recurses once per flow bracket while it reads; look before it does.
  if (nestsDeeperThan(text, maxImportDepth)) return std::nullopt;
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    const std::size_t budget =
        std::min(maxYamlValues, minYamlValues + valuesPerInputByte * text.size());
    return Converter(budget).convert(root, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vorlent::io

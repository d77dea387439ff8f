/*
 * Turns YAML text into a JSON tree in two passes: yaml-cpp parses the text into nodes, then a
 * recursive converter copies them into JSON values. Plain scalars go through a chain of text tests
 * whose order decides between null, boolean, integer, float and string. One converter serves one
 * document, since its node count builds up over the run. Parser exceptions and limit failures end
 * up in the same result, with a message and, where known, a one-based position.
 */
#include "specs/yaml_json.h"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vorlent::specs {
namespace {

bool isDigits(std::string_view text, int base) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = false;
    if (base == 8) ok = c >= '0' && c <= '7';
    if (base == 10) ok = c >= '0' && c <= '9';
    if (base == 16) ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

// Digits on both sides of the dot share one count, so "5." and ".5" pass while "." fails; an
// exponent needs digits of its own. The whole text must be used up, which keeps "1.2.3" a string.
bool isFloatText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  return i == text.size();
}

Json integerValue(std::string_view digits, int base, bool negative) {
  std::uint64_t magnitude = 0;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return Json(std::strtod(std::string(digits).c_str(), nullptr) * (negative ? -1 : 1));
  }
  if (!negative) {
    if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Json(static_cast<std::int64_t>(magnitude));
    }
    return Json(magnitude);
  }
  if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return Json(-static_cast<std::int64_t>(magnitude));
  }
  // -9223372036854775808 already lands here, because its magnitude is one above the signed
  // maximum, and comes back as a double.
  return Json(-static_cast<double>(magnitude));
}

// The YAML 1.2 core schema's reading of a plain scalar.
Json plainScalar(const std::string& text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    return nullptr;
  }
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  std::string_view view(text);
  bool negative = false;
  std::string_view unsignedPart = view;
  if (!view.empty() && (view[0] == '-' || view[0] == '+')) {
    negative = view[0] == '-';
    unsignedPart = view.substr(1);
  }
  // Must precede the float test, which accepts "12" as well and would return it as a double.
  // Leading zeros stay decimal, so "010" is 10.
  if (isDigits(unsignedPart, 10)) return integerValue(unsignedPart, 10, negative);
  // Octal and hex are matched against the text with its sign, so "-0x10" matches neither and ends
  // up a string.
  if (view.starts_with("0o") && isDigits(view.substr(2), 8)) {
    return integerValue(view.substr(2), 8, false);
  }
  if (view.starts_with("0x") && isDigits(view.substr(2), 16)) {
    return integerValue(view.substr(2), 16, false);
  }
  if (isFloatText(view)) return std::strtod(text.c_str(), nullptr);
  if (unsignedPart == ".inf" || unsignedPart == ".Inf" || unsignedPart == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (view == ".nan" || view == ".NaN" || view == ".NAN") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return text;
}

class Converter {
 public:
  Converter(bool rejectDuplicates, std::size_t maxDepth, std::size_t maxNodes)
      : rejectDuplicates_(rejectDuplicates), maxDepth_(maxDepth), maxNodes_(maxNodes) {}

  // Aliased nodes are counted again at each visit, so the node limit bounds the expanded size
  // rather than the source size. The root has depth 0: with a depth limit of 2, [[1]] converts and
  // [[[1]]] fails.
  bool convert(const YAML::Node& node, Json& out, std::size_t depth) {
    if (++nodes_ > maxNodes_) {
      return fail("document expands beyond " + std::to_string(maxNodes_) + " nodes", node);
    }
    if (depth > maxDepth_) {
      return fail("document nests deeper than " + std::to_string(maxDepth_) + " levels", node);
    }
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        out = nullptr;
        return true;
      case YAML::NodeType::Scalar:
        out = scalar(node);
        return true;
      case YAML::NodeType::Sequence: {
        out = Json::array();
        for (const auto& element : node) {
          Json value;
          if (!convert(element, value, depth + 1)) return false;
          out.push_back(std::move(value));
        }
        return true;
      }
      case YAML::NodeType::Map: {
        out = Json::object();
        for (const auto& entry : node) {
          std::string key = keyText(entry.first);
          // Tested before the value is converted, so the error points at the repeated key. Without
          // rejection, the assignment below lets the last value win.
          if (rejectDuplicates_ && out.contains(key)) {
            return fail("duplicated mapping key \"" + key + "\"", entry.first);
          }
          Json value;
          if (!convert(entry.second, value, depth + 1)) return false;
          out[key] = std::move(value);
        }
        return true;
      }
    }
    out = nullptr;
    return true;
  }

  YamlError error;

 private:
  // Tags other than the string ones are ignored and the text is resolved as plain, so `!!float 1`
  // gives the integer 1.
  static Json scalar(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    const std::string& text = node.Scalar();
    // "!" marks a quoted or block scalar, which is always text.
    if (tag == "!" || tag == "tag:yaml.org,2002:str" || tag == "!!str") return text;
    return plainScalar(text);
  }

  // JSON keys are strings, so keys lose their type: 1 and "1" count as duplicates. A sequence or
  // map used as a key becomes its flow-style YAML text.
  std::string keyText(const YAML::Node& key) {
    if (key.IsScalar()) return key.Scalar();
    if (key.IsNull()) return "null";
    YAML::Emitter emitter;
    emitter << YAML::Flow << key;
    return emitter.c_str();
  }

  bool fail(std::string message, const YAML::Node& node) {
    error.message = std::move(message);
    const auto mark = node.Mark();
    if (mark.line >= 0) {
      error.location = IssueLocation{mark.line + 1, mark.column + 1};
    }
    return false;
  }

  bool rejectDuplicates_;
  std::size_t maxDepth_;
  std::size_t maxNodes_;
  std::size_t nodes_ = 0;
};

}  // namespace

YamlToJson yamlToJson(std::string_view text, bool rejectDuplicateKeys, std::size_t maxDepth,
                      std::size_t maxNodes) {
  YamlToJson result;
  try {
    YAML::Node root = YAML::Load(std::string(text));
    Converter converter(rejectDuplicateKeys, maxDepth, maxNodes);
    if (!converter.convert(root, result.value, 0)) {
      result.error = converter.error;
      result.value = nullptr;
      return result;
    }
    result.ok = true;
  } catch (const YAML::Exception& e) {
    // `msg` is the bare message, while what() also embeds the position, which `location` carries
    // separately.
    result.error.message = e.msg.empty() ? e.what() : e.msg;
    if (e.mark.line >= 0) {
      result.error.location = IssueLocation{e.mark.line + 1, e.mark.column + 1};
    }
  } catch (const std::exception& e) {
    result.error.message = e.what();
  }
  return result;
}

}  // namespace vorlent::specs

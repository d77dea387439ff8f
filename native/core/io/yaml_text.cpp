#include "specs/yaml_json.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/utf8.h"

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
  if (isDigits(unsignedPart, 10)) return integerValue(unsignedPart, 10, negative);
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

// Stops the parser from inside an event.
struct StopParsing {
  YamlError error;
};

// Builds JSON straight from the parser's events. Aliases are copied from the finished value of
// their anchor, whose size is known beforehand, so an alias bomb is refused before it is built.
class Builder : public YAML::EventHandler {
 public:
  Builder(bool rejectDuplicates, std::size_t maxDepth, std::size_t maxNodes)
      : rejectDuplicates_(rejectDuplicates), maxDepth_(maxDepth), maxNodes_(maxNodes) {}

  Json root;

  void OnDocumentStart(const YAML::Mark& /*mark*/) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    count(mark, 1);
    finish(mark, nullptr, anchor, 1);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) fail(mark, "alias refers to a node that contains it");
    count(mark, it->second.nodes);
    finish(mark, it->second.value, YAML::NullAnchor, it->second.nodes);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    count(mark, 1);
    // "!" marks a quoted or block scalar, which is always text.
    bool text = tag == "!" || tag == "tag:yaml.org,2002:str" || tag == "!!str";
    // Documents are written out as JSON later, which needs valid UTF-8.
    std::string clean = platform::isValidUtf8(value) ? value : toValidUtf8(value);
    finish(mark, text ? Json(clean) : plainScalar(clean), anchor, 1);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& /*tag*/, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value /*style*/) override {
    open(mark, Json::array(), anchor);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string& /*tag*/, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value /*style*/) override {
    open(mark, Json::object(), anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Frame {
    Json value;
    YAML::anchor_t anchor = YAML::NullAnchor;
    std::size_t nodesAtStart = 0;
    YAML::Mark mark;
    std::optional<std::string> key;
  };
  struct Anchored {
    Json value;
    std::size_t nodes = 0;
  };

  [[noreturn]] static void fail(const YAML::Mark& mark, std::string message) {
    StopParsing stop;
    stop.error.message = toValidUtf8(message);
    if (mark.line >= 0) stop.error.location = IssueLocation{mark.line + 1, mark.column + 1};
    throw stop;
  }

  void count(const YAML::Mark& mark, std::size_t nodes) {
    nodes_ += nodes;
    if (nodes_ > maxNodes_) {
      fail(mark, "document expands beyond " + std::to_string(maxNodes_) + " nodes");
    }
  }

  void open(const YAML::Mark& mark, Json value, YAML::anchor_t anchor) {
    if (stack_.size() >= maxDepth_) {
      fail(mark, "document nests deeper than " + std::to_string(maxDepth_) + " levels");
    }
    count(mark, 1);
    stack_.push_back(Frame{std::move(value), anchor, nodes_ - 1, mark, std::nullopt});
  }

  void close() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    finish(frame.mark, std::move(frame.value), frame.anchor, nodes_ - frame.nodesAtStart);
  }

  static std::string keyText(const Json& key) {
    return key.is_structured() ? dumpJson(key) : valueText(key);
  }

  void finish(const YAML::Mark& mark, Json value, YAML::anchor_t anchor, std::size_t nodes) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = Anchored{value, nodes};
    if (stack_.empty()) {
      root = std::move(value);
      return;
    }
    Frame& parent = stack_.back();
    if (parent.value.is_array()) {
      parent.value.push_back(std::move(value));
    } else if (!parent.key) {
      parent.key = keyText(value);
    } else {
      if (rejectDuplicates_ && parent.value.contains(*parent.key)) {
        fail(mark, "duplicated mapping key \"" + *parent.key + "\"");
      }
      parent.value[*parent.key] = std::move(value);
      parent.key.reset();
    }
  }

  bool rejectDuplicates_;
  std::size_t maxDepth_;
  std::size_t maxNodes_;
  std::size_t nodes_ = 0;
  std::vector<Frame> stack_;
  std::unordered_map<YAML::anchor_t, Anchored> anchors_;
};

}  // namespace

YamlToJson yamlToJson(std::string_view text, bool rejectDuplicateKeys, std::size_t maxDepth,
                      std::size_t maxNodes) {
  YamlToJson result;
  try {
    std::string copy(text);
    std::istringstream stream(copy);
    YAML::Parser parser(stream);
    Builder builder(rejectDuplicateKeys, maxDepth, maxNodes);
    parser.HandleNextDocument(builder);
    result.value = std::move(builder.root);
    result.ok = true;
  } catch (const StopParsing& stop) {
    result.error = stop.error;
  } catch (const YAML::Exception& e) {
    result.error.message = e.msg.empty() ? "invalid YAML" : toValidUtf8(e.msg);
    if (e.mark.line >= 0) {
      result.error.location = IssueLocation{e.mark.line + 1, e.mark.column + 1};
    }
  } catch (const std::exception&) {
    result.error.message = "invalid YAML";
  }
  return result;
}

}  // namespace vorlent::specs

#include "io/yaml_text.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/utf8.h"

namespace vorlent::io {
namespace {

// The expanded size an import file may reach: real documents expand little, so it grows with
// the text from a floor, up to a ceiling.
constexpr std::size_t maxImportValues = 1'000'000;
constexpr std::size_t importValuesPerByte = 64;
constexpr std::size_t minImportValues = 10'000;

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

// `[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?`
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

// A whole number as the JSON reader holds one: signed when it fits, unsigned past the signed
// range, and past 64 bits the text as written, so that no digit is lost.
Json integerValue(std::string_view written, std::string_view digits, int base, bool negative) {
  std::uint64_t magnitude = 0;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::string(written);
  constexpr auto signedMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude <= signedMax) return static_cast<std::int64_t>(magnitude);
    return magnitude;
  }
  if (magnitude <= signedMax) return -static_cast<std::int64_t>(magnitude);
  if (magnitude == signedMax + 1) return std::numeric_limits<std::int64_t>::min();
  return std::string(written);
}

// The YAML 1.2 core schema's reading of a plain scalar that is not null.
Json plainScalar(const std::string& text) {
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  const std::string_view view(text);
  bool negative = false;
  std::string_view unsignedPart = view;
  if (!view.empty() && (view[0] == '-' || view[0] == '+')) {
    negative = view[0] == '-';
    unsignedPart = view.substr(1);
  }
  if (isDigits(unsignedPart, 10)) return integerValue(view, unsignedPart, 10, negative);
  if (view.starts_with("0o") && isDigits(view.substr(2), 8)) {
    return integerValue(view, view.substr(2), 8, false);
  }
  if (view.starts_with("0x") && isDigits(view.substr(2), 16)) {
    return integerValue(view, view.substr(2), 16, false);
  }
  // Past a double's range the nearest double: infinity or zero.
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
  std::string message;
  YAML::Mark mark;
};

// Builds JSON straight from the parser's events. Aliases are copied from the finished value of
// their anchor, whose size is known beforehand, so an alias bomb is refused before it is built.
class Builder : public YAML::EventHandler {
 public:
  explicit Builder(const YamlOptions& options) : options_(options) {}

  Json root;

  void OnDocumentStart(const YAML::Mark& /*mark*/) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    count(mark, 1);
    finish(mark, nullptr, &kNullKey, anchor, 1);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) fail(mark, "alias refers to a node that contains it");
    count(mark, it->second.nodes);
    finish(mark, it->second.value, nullptr, YAML::NullAnchor, it->second.nodes);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    count(mark, 1);
    // "!" marks a quoted or block scalar, which is always text.
    const bool text = tag == "!" || tag == "tag:yaml.org,2002:str" || tag == "!!str";
    std::string clean = platform::isValidUtf8(value) ? value : platform::toUtf8Lossy(value);
    Json scalar = text ? Json(clean) : plainScalar(clean);
    finish(mark, std::move(scalar), &clean, anchor, 1);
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

  [[noreturn]] static void fail(const YAML::Mark& mark, const std::string& message) {
    throw StopParsing{platform::toUtf8Lossy(message), mark};
  }

  void count(const YAML::Mark& mark, std::size_t nodes) {
    nodes_ += nodes;
    if (nodes_ > options_.maxNodes) {
      fail(mark, "document expands beyond " + std::to_string(options_.maxNodes) + " nodes");
    }
  }

  void open(const YAML::Mark& mark, Json value, YAML::anchor_t anchor) {
    if (stack_.size() >= options_.maxDepth) {
      fail(mark, "document nests deeper than " + std::to_string(options_.maxDepth) + " levels");
    }
    count(mark, 1);
    stack_.push_back(Frame{std::move(value), anchor, nodes_ - 1, mark, std::nullopt});
  }

  void close() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    finish(frame.mark, std::move(frame.value), nullptr, frame.anchor, nodes_ - frame.nodesAtStart);
  }

  // A mapping key as JSON needs it: a scalar's text as written (null as "null"); a mapping or
  // sequence, or an alias, as its compact JSON or its text.
  static std::string keyText(const Json& key, const std::string* written) {
    if (written != nullptr) return *written;
    if (key.is_string()) return key.get<std::string>();
    return key.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  // `written` is the text of a scalar, nullptr for anything else.
  void finish(const YAML::Mark& mark, Json value, const std::string* written, YAML::anchor_t anchor,
              std::size_t nodes) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = Anchored{value, nodes};
    if (stack_.empty()) {
      root = std::move(value);
      return;
    }
    Frame& parent = stack_.back();
    if (parent.value.is_array()) {
      parent.value.push_back(std::move(value));
    } else if (!parent.key) {
      parent.key = keyText(value, written);
    } else {
      auto& members = *parent.value.get_ptr<Json::object_t*>();
      auto found = members.find(*parent.key);
      if (found == members.end()) {
        members.emplace_back(std::move(*parent.key), std::move(value));
      } else if (options_.rejectDuplicateKeys) {
        fail(mark, "duplicated mapping key \"" + *parent.key + "\"");
      } else {
        // The later value wins, at the first one's place.
        found->second = std::move(value);
      }
      parent.key.reset();
    }
  }

  static inline const std::string kNullKey = "null";

  const YamlOptions& options_;
  std::size_t nodes_ = 0;
  std::vector<Frame> stack_;
  std::unordered_map<YAML::anchor_t, Anchored> anchors_;
};

void setPlace(YamlRead& read, const YAML::Mark& mark) {
  if (mark.line < 0) return;
  read.line = mark.line + 1;
  read.column = mark.column + 1;
}

}  // namespace

YamlRead readYaml(std::string_view text, const YamlOptions& options) {
  YamlRead result;
  try {
    std::istringstream stream{std::string(text)};
    YAML::Parser parser(stream);
    Builder builder(options);
    parser.HandleNextDocument(builder);
    result.value = std::move(builder.root);
    result.ok = true;
  } catch (const StopParsing& stop) {
    result.error = stop.message;
    setPlace(result, stop.mark);
  } catch (const YAML::Exception& e) {
    result.error = e.msg.empty() ? "invalid YAML" : platform::toUtf8Lossy(e.msg);
    setPlace(result, e.mark);
  } catch (const std::exception&) {
    result.error = "invalid YAML";
  }
  return result;
}

std::optional<Json> parseYamlText(std::string_view text) {
  YamlOptions options;
  options.maxNodes = std::min(maxImportValues, minImportValues + importValuesPerByte * text.size());
  YamlRead read = readYaml(text, options);
  if (!read.ok) return std::nullopt;
  return std::move(read.value);
}

}  // namespace vorlent::io

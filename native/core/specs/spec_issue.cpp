#include "specs/spec_issue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/huge_pages.h"
#include "platform/utf8.h"
#include "specs/utf8_sequence.h"

namespace vorlent::specs {

std::string_view levelName(IssueLevel level) {
  switch (level) {
    case IssueLevel::Error:
      return "error";
    case IssueLevel::Warning:
      return "warning";
    case IssueLevel::Info:
      return "info";
  }
  return "error";
}

void to_json(Json& json, const SpecIssue& issue) {
  json = Json::object();
  json["level"] = levelName(issue.level);
  json["code"] = issue.code;
  json["message"] = issue.message;
  if (issue.path) json["path"] = *issue.path;
  if (issue.suggestion) json["suggestion"] = *issue.suggestion;
  if (issue.location) {
    json["location"] = Json{{"line", issue.location->line}, {"column", issue.location->column}};
  }
  if (!issue.affectedOperations.empty()) json["affectedOperations"] = issue.affectedOperations;
}

std::optional<SpecIssue> readSpecIssue(const Json& json) {
  const auto* level = textMember(json, "level");
  const auto* code = textMember(json, "code");
  if (level == nullptr || code == nullptr) return std::nullopt;
  SpecIssue issue;
  if (*level == "error") {
    issue.level = IssueLevel::Error;
  } else if (*level == "warning") {
    issue.level = IssueLevel::Warning;
  } else if (*level == "info") {
    issue.level = IssueLevel::Info;
  } else {
    return std::nullopt;
  }
  issue.code = *code;
  if (const auto* message = textMember(json, "message")) issue.message = *message;
  if (const auto* path = textMember(json, "path")) issue.path = *path;
  if (const auto* suggestion = textMember(json, "suggestion")) issue.suggestion = *suggestion;
  if (const auto* location = member(json, "location");
      location != nullptr && location->is_object()) {
    const auto* line = member(*location, "line");
    const auto* column = member(*location, "column");
    if (line != nullptr && column != nullptr && line->is_number_integer() &&
        column->is_number_integer()) {
      issue.location = IssueLocation{line->get<std::int64_t>(), column->get<std::int64_t>()};
    }
  }
  if (const auto* affected = member(json, "affectedOperations");
      affected != nullptr && affected->is_array()) {
    for (const auto& label : *affected) {
      if (label.is_string()) issue.affectedOperations.push_back(label.get<std::string>());
    }
  }
  return issue;
}

SpecIssue makeIssue(IssueLevel level, std::string code, std::string message,
                    std::optional<std::string> path, std::optional<std::string> suggestion) {
  SpecIssue issue;
  issue.level = level;
  issue.code = std::move(code);
  issue.message = std::move(message);
  issue.path = std::move(path);
  issue.suggestion = std::move(suggestion);
  return issue;
}

bool hasLevel(const Issues& issues, IssueLevel level) {
  for (const auto& issue : issues) {
    if (issue.level == level) return true;
  }
  return false;
}

namespace {

std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == std::floor(value) && std::fabs(value) < 1e21) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return std::string(buffer) == "-0" ? "0" : buffer;
  }
  // Shortest text that reads back as the same number, as scripts print it.
  char buffer[32];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

}  // namespace

std::string valueText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::null:
      return "null";
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return numberText(value.get<double>());
    default:
      return dumpJson(value);
  }
}

std::string toLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string toUpper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    auto step = platform::decodeUtf8(text, pos);
    std::size_t length = step.length == 0 ? 1 : step.length;
    if (step.valid) {
      out.append(text.substr(pos, length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    pos += length;
  }
  return out;
}

namespace {

// Stands in for the output text to learn its length before writing it: growing a text of
// megabytes step by step costs more than a second walk over the document.
class LengthOnly {
 public:
  LengthOnly& operator+=(char) {
    ++length_;
    return *this;
  }
  LengthOnly& operator+=(std::string_view text) {
    length_ += text.size();
    return *this;
  }
  void append(const char* begin, const char* end) {
    length_ += static_cast<std::size_t>(end - begin);
  }
  void append(const char*, std::size_t count) { length_ += count; }
  void append(std::size_t count, char) { length_ += count; }
  [[nodiscard]] std::size_t size() const { return length_; }
  void resize(std::size_t length) { length_ = length; }

 private:
  std::size_t length_ = 0;
};

// Bytes a JSON text holds as they are: printable ASCII other than the quote and the backslash.
struct PlainText {
  bool plain[256] = {};
  constexpr PlainText() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainText kPlainText;

// Writes JSON text exactly as the library's `dump` with the replacing error handler does, in
// larger steps; the rare cases it does not handle itself (floating-point numbers, text that is
// not valid UTF-8) it asks the library for.
template <typename Output>
class JsonWriter {
 public:
  JsonWriter(Output& out, int indent) : out_(out), indent_(indent) {}

  void write(const Json& value, std::size_t depth) {
    switch (value.type()) {
      case Json::value_t::object: {
        const auto& members = *value.get_ptr<const Json::object_t*>();
        if (members.empty()) {
          out_ += "{}";
          return;
        }
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
          if (!first) out_ += ',';
          first = false;
          newLine(depth + 1);
          text(key);
          out_ += ':';
          if (indent_ >= 0) out_ += ' ';
          write(member, depth + 1);
        }
        newLine(depth);
        out_ += '}';
        return;
      }
      case Json::value_t::array: {
        const auto& items = *value.get_ptr<const Json::array_t*>();
        if (items.empty()) {
          out_ += "[]";
          return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& item : items) {
          if (!first) out_ += ',';
          first = false;
          newLine(depth + 1);
          write(item, depth + 1);
        }
        newLine(depth);
        out_ += ']';
        return;
      }
      case Json::value_t::string:
        text(*value.get_ptr<const std::string*>());
        return;
      case Json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return;
      case Json::value_t::null:
        out_ += "null";
        return;
      case Json::value_t::number_integer:
        number(value.get<std::int64_t>());
        return;
      case Json::value_t::number_unsigned:
        number(value.get<std::uint64_t>());
        return;
      default:
        out_ += value.dump(indent_, ' ', false, Json::error_handler_t::replace);
        return;
    }
  }

 private:
  void newLine(std::size_t depth) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(depth * static_cast<std::size_t>(indent_), ' ');
  }

  template <typename Number>
  void number(Number value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }

  void text(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t mark = out_.size();
    out_ += '"';
    std::size_t pos = 0;
    while (pos < value.size()) {
      std::size_t start = pos;
      while (pos < value.size() && kPlainText.plain[static_cast<unsigned char>(value[pos])]) ++pos;
      out_.append(value.data() + start, pos - start);
      if (pos == value.size()) break;
      auto c = static_cast<unsigned char>(value[pos]);
      if (c >= 0x80) {
        std::size_t length = utf8SequenceLength(value, pos);
        if (length == 0) {
          // The library decides how ill-formed bytes are replaced.
          out_.resize(mark);
          out_ += Json(std::string(value)).dump(-1, ' ', false, Json::error_handler_t::replace);
          return;
        }
        out_.append(value.data() + pos, length);
        pos += length;
        continue;
      }
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0x0F];
          break;
      }
      ++pos;
    }
    out_ += '"';
  }

  Output& out_;
  int indent_;
};

}  // namespace

std::string dumpJson(const Json& value, int indent) {
  std::string out;
  if (value.is_structured()) {
    LengthOnly length;
    JsonWriter(length, indent).write(value, 0);
    out.reserve(length.size());
  }
  JsonWriter(out, indent).write(value, 0);
  return out;
}

JsonText::JsonText(const Json& value, int indent) {
  JsonWriter(*this, indent).write(value, 0);
}

JsonText::~JsonText() {
  std::free(data_);  // NOLINT(cppcoreguidelines-no-malloc): allocated in grow
}

char* JsonText::grow(std::size_t count) {
  // Whole huge pages from the start, aligned, so that all of the buffer can take them; only the
  // pages written are ever touched.
  std::size_t capacity = std::max({capacity_ * 2, size_ + count, platform::kHugePageBytes});
  capacity = (capacity + platform::kHugePageBytes - 1) & ~(platform::kHugePageBytes - 1);
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): freed in the destructor
  auto* grown = static_cast<char*>(std::aligned_alloc(platform::kHugePageBytes, capacity));
  if (grown == nullptr) throw std::bad_alloc();
  platform::adviseHugePages(grown, capacity);
  if (size_ > 0) std::memcpy(grown, data_, size_);
  std::free(data_);  // NOLINT(cppcoreguidelines-no-malloc)
  data_ = grown;
  capacity_ = capacity;
  return data_ + size_;
}

JsonText& JsonText::operator+=(char c) {
  *room(1) = c;
  ++size_;
  return *this;
}

JsonText& JsonText::operator+=(std::string_view text) {
  append(text.data(), text.size());
  return *this;
}

void JsonText::append(const char* begin, const char* end) {
  append(begin, static_cast<std::size_t>(end - begin));
}

void JsonText::append(const char* text, std::size_t count) {
  if (count == 0) return;
  std::memcpy(room(count), text, count);
  size_ += count;
}

void JsonText::append(std::size_t count, char c) {
  if (count == 0) return;
  std::memset(room(count), c, count);
  size_ += count;
}

void JsonText::resize(std::size_t size) {
  if (size < size_) size_ = size;
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* textMember(const Json& object, std::string_view key) {
  const auto* value = member(object, key);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

const std::string* filledTextMember(const Json& object, std::string_view key) {
  const auto* text = textMember(object, key);
  return text != nullptr && !text->empty() ? text : nullptr;
}

}  // namespace vorlent::specs

/*
 * Reads JSON text into a tree in one forward pass, without exceptions for malformed input. A
 * Reader moves one pointer over the text: value() picks a method by the first byte, and object()
 * and array() call it again for what they hold. Finished children wait on two shared stacks until
 * their container closes. The first failure ends the whole read, and the pointer's position then
 * tells where it stopped.
 */
#include "specs/json_reader.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "specs/utf8_sequence.h"

namespace vorlent::specs {
namespace {

// Recursion stays well inside the stack; anything deeper goes to the library's reader.
constexpr std::size_t kMaxRecursion = 512;

// Objects with more members than this look for duplicate keys through a hash map.
constexpr std::size_t kLinearKeySearch = 16;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes a string can hold as they are: printable ASCII other than the quote and the backslash.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    // Bytes from 0x80 up stay false, which sends them to the UTF-8 check in string().
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;

class Reader {
 public:
  Reader(std::string_view text, std::size_t maxDepth)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        maxDepth_(maxDepth) {}

  // Where reading stopped: after a failure, the byte that could not be taken.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

  std::optional<Json> document() {
    Json out;
    skipBlanks();
    if (!value(out, 0)) return std::nullopt;
    skipBlanks();
    // Anything but blanks after the first value is a failure, so `1 2` is refused.
    if (p_ != end_) return std::nullopt;
    return out;
  }

 private:
  void skipBlanks() {
    while (p_ != end_ && isBlank(*p_)) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool value(Json& out, std::size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        // The outermost container has depth 1, so a maxDepth of 1 accepts `[1]` and refuses
        // `[[1]]`.
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        // Set before the word is checked; that does no harm, as a mismatch fails the whole
        // document and drops the value.
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        // Also takes every byte that cannot start a value; number() refuses it without moving.
        return number(out);
    }
  }

  bool object(Json& out, std::size_t depth) {
    if (depth > maxDepth_ || depth > kMaxRecursion) return false;
    ++p_;
    skipBlanks();
    // Members from this index on belong to this object. In `{"a":{"b":1},"c":2}` the inner object
    // pushes `b` and takes it off again before `a` is pushed, so the outer object finds `a` and
    // `c` side by side.
    std::size_t base = members_.size();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
    } else {
      while (true) {
        if (p_ == end_ || *p_ != '"') return false;
        std::string key;
        if (!string(key)) return false;
        skipBlanks();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skipBlanks();
        Json member;
        if (!value(member, depth)) return false;
        // Pushed only once the value is complete. Nested objects use the same vector and may
        // reallocate it, so no reference into it may be held across value().
        members_.emplace_back(std::move(key), std::move(member));
        skipBlanks();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          skipBlanks();
          // The loop start demands a quote, so a trailing comma before the brace fails.
          continue;
        }
        if (*p_ != '}') return false;
        ++p_;
        break;
      }
    }
    out = Json::object();
    // Filling the storage directly skips the library's own key lookup, so the loops below have to
    // keep the keys unique.
    auto& target = *out.get_ptr<Json::object_t*>();
    std::size_t count = members_.size() - base;
    target.reserve(count);
    if (count <= kLinearKeySearch) {
      for (std::size_t i = base; i < members_.size(); ++i) {
        auto& [key, member] = members_[i];
        bool seen = false;
        for (auto& existing : target) {
          if (existing.first == key) {
            // A repeated key keeps its first place and takes its last value: `{"a":1,"b":2,"a":3}`
            // becomes `{"a":3,"b":2}`.
            existing.second = std::move(member);
            seen = true;
            break;
          }
        }
        if (!seen) target.emplace_back(std::move(key), std::move(member));
      }
    } else {
      // The reserved storage never moves, so views of the keys already placed stay valid.
      std::unordered_map<std::string_view, std::size_t> places;
      places.reserve(count);
      for (std::size_t i = base; i < members_.size(); ++i) {
        auto& [key, member] = members_[i];
        if (auto found = places.find(key); found != places.end()) {
          (target.begin() + static_cast<std::ptrdiff_t>(found->second))->second = std::move(member);
          continue;
        }
        target.emplace_back(std::move(key), std::move(member));
        // The view must be of the key in target, as the one in members_ has just been moved from.
        // A short string holds its characters inside the object itself, so growing target would
        // leave such views dangling.
        places.emplace(target.back().first, target.size() - 1);
      }
    }
    // Gives the stack back to the enclosing object and keeps its capacity.
    members_.resize(base);
    return true;
  }

  bool array(Json& out, std::size_t depth) {
    if (depth > maxDepth_ || depth > kMaxRecursion) return false;
    ++p_;
    skipBlanks();
    // Works like the base in object(): items from here on are this array's, and nested arrays have
    // removed theirs by the time one is pushed.
    std::size_t base = items_.size();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
    } else {
      while (true) {
        Json item;
        if (!value(item, depth)) return false;
        items_.push_back(std::move(item));
        skipBlanks();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          skipBlanks();
          continue;
        }
        if (*p_ != ']') return false;
        ++p_;
        break;
      }
    }
    out = Json::array();
    auto& target = *out.get_ptr<Json::array_t*>();
    target.reserve(items_.size() - base);
    for (std::size_t i = base; i < items_.size(); ++i) target.push_back(std::move(items_[i]));
    items_.resize(base);
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after `\u`; -1 when they are not there.
  long hexQuad() {
    // Nothing is consumed unless all four digits are there.
    if (end_ - p_ < 4) return -1;
    long code = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = hexDigit(p_[i]);
      if (digit < 0) return -1;
      code = code * 16 + digit;
    }
    p_ += 4;
    return code;
  }

  // Expects a code point that is no surrogate, which escape() ensures. U+20AC takes the three-byte
  // branch and gives E2 82 AC.
  static void appendUtf8(std::string& out, long code) {
    auto byte = [&out](long b) { out += static_cast<char>(b); };
    if (code < 0x80) {
      byte(code);
    } else if (code < 0x800) {
      byte(0xC0 | (code >> 6));
      byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      byte(0xE0 | (code >> 12));
      byte(0x80 | ((code >> 6) & 0x3F));
      byte(0x80 | (code & 0x3F));
    } else {
      byte(0xF0 | (code >> 18));
      byte(0x80 | ((code >> 12) & 0x3F));
      byte(0x80 | ((code >> 6) & 0x3F));
      byte(0x80 | (code & 0x3F));
    }
  }

  // Called with the pointer just past the backslash.
  bool escape(std::string& out) {
    if (p_ == end_) return false;
    char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    long code = hexQuad();
    // A low surrogate may not come first.
    if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      long low = hexQuad();
      // Also catches the -1 that hexQuad() returns for bad digits.
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, code);
    return true;
  }

  // One well-formed UTF-8 sequence of two to four bytes, by the same ranges the library takes.
  bool multiByte(std::string& out) {
    const std::size_t length =
        utf8SequenceLength(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
    if (length == 0) return false;
    out.append(p_, length);
    p_ += length;
    return true;
  }

  // Called with the pointer on the opening quote. Runs of plain bytes are appended in one piece,
  // and only the byte that ends a run is looked at singly.
  bool string(std::string& out) {
    ++p_;
    while (true) {
      const char* start = p_;
      while (p_ != end_ && kPlain.plain[static_cast<unsigned char>(*p_)]) ++p_;
      out.append(start, static_cast<std::size_t>(p_ - start));
      if (p_ == end_) return false;
      char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        ++p_;
        if (!escape(out)) return false;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        return false;
      } else if (!multiByte(out)) {
        return false;
      }
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool number(Json& out) {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    // Nothing may follow a leading zero as a further digit: `01` stops after the `0`, and the
    // caller then fails on the `1`.
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      // A digit is required on both sides of the point, so `1.` and `.5` are refused.
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    // Like the library: whole numbers as signed when negative, else unsigned, and as floating
    // point once they do not fit.
    if (whole) {
      if (*start == '-') {
        std::int64_t number = 0;
        if (std::from_chars(start, p_, number).ec == std::errc()) {
          out = number;
          return true;
        }
      } else {
        std::uint64_t number = 0;
        // 18446744073709551615 still fits; one more overflows and falls through to the double
        // below. For negatives the limit is -9223372036854775808.
        if (std::from_chars(start, p_, number).ec == std::errc()) {
          out = number;
          return true;
        }
      }
    }
    double number = 0;
    auto [end, error] = std::from_chars(start, p_, number);
    if (error == std::errc::result_out_of_range && end == p_) {
      // Past the range of a double (`1e400`, `1e-400`): the nearest double, infinity or zero,
      // as the YAML reader makes of the same text.
      out = std::strtod(std::string(start, p_).c_str(), nullptr);
      return true;
    }
    if (error != std::errc() || end != p_) return false;
    out = number;
    return true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::size_t maxDepth_;
  // Members and items of the containers being read, innermost last; each container takes its
  // own off the end once closed, so storage is reused rather than allocated per container.
  std::vector<std::pair<std::string, Json>> members_;
  std::vector<Json> items_;
};

}  // namespace

std::optional<Json> readJsonFast(std::string_view text, std::size_t maxDepth,
                                 std::size_t* failedAt) {
  Reader reader(text, maxDepth);
  auto document = reader.document();
  // Written only on failure; after a success the caller's variable keeps its old value.
  if (!document && failedAt != nullptr) *failedAt = reader.offset();
  return document;
}

}  // namespace vorlent::specs

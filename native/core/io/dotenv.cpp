/*
 * Reads and writes `NAME=value` text and merges what was read into existing variables. parseDotenv
 * cuts the text into lines and gathers the values in order of first appearance; serializeDotenv
 * quotes and escapes values so that the parser gets them back. The two merge functions share one
 * scheme: an index from name to position decides whether an imported name is added, updated or
 * skipped, and the counts they return have the form dotenvImportMessage takes. The remaining
 * functions recognise such text, pick out names that suggest secrets and build a file name.
 * Nothing is shared between calls.
 */
#include "io/dotenv.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/iso_time.h"
#include "platform/text.h"

namespace vorlent::io {
namespace {

// Lines split on LF, CRLF or a lone CR.
std::vector<std::string_view> splitLines(std::string_view text) {
  // The lines are views into `text`, which must outlive them. CRLF counts as one break, and text
  // ending in a break gives a last empty line, as empty text gives one empty line.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Reads from left to right and consumes both characters of a known escape, so `\\n` becomes a
// backslash and the letter n, not a line feed. An unknown pair such as `\d` and a backslash at the
// end stay as written.
std::string decodeEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      // '\0' marks a character that forms no escape; no escape here decodes to it.
      const char decoded = next == '\\'  ? '\\'
                           : next == '"' ? '"'
                           : next == 'n' ? '\n'
                           : next == 't' ? '\t'
                           : next == 'r' ? '\r'
                                         : '\0';
      if (decoded != '\0') {
        out += decoded;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Name to value in first-appearance order, with an index so that a file of many variables
// reads in linear time.
class OrderedValues {
 public:
  // A repeated name keeps its first place and takes the latest value: A=1, B=2, A=3 gives A=3,
  // B=2.
  void set(std::string_view name, std::string value) {
    auto [it, inserted] = index_.try_emplace(std::string(name), map_.size());
    if (inserted) {
      map_.emplace_back(std::string(name), std::move(value));
    } else {
      map_[it->second].second = std::move(value);
    }
  }
  // Empties the map but not the index, so it must be the last call on the object.
  model::TextMap take() { return std::move(map_); }

 private:
  model::TextMap map_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Letters, digits and underscores in ASCII, not starting with a digit. The casts to unsigned char
// are needed because the <cctype> functions are undefined for negative values.
bool isPlainName(std::string_view name) {
  if (name.empty()) return false;
  const auto first = static_cast<unsigned char>(name.front());
  if (std::isdigit(first) != 0) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && (std::isalnum(byte) != 0 || c == '_');
  });
}

// Besides the characters that make a value ambiguous to readers of other dialects, any backslash
// or line-breaking character needs quotes here: unquoted, the reader would decode `\n` in a
// Windows path or split the value at a carriage return, and the value would not read back.
bool needsQuotes(std::string_view value) {
  return value.find_first_of(std::string_view(" \n\t\"'#$\\\r\f\v")) != std::string_view::npos;
}

}  // namespace

model::TextMap parseDotenv(std::string_view text) {
  OrderedValues out;
  const std::vector<std::string_view> lines = splitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view trimmed = platform::trimAsciiSpace(lines[i]);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // The first `=` separates name from value, so later ones belong to the value: `A=b=c` gives
    // `b=c`.
    const std::size_t eq = lines[i].find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = platform::trimAsciiSpace(lines[i].substr(0, eq));
    if (name.empty()) continue;
    const std::string_view value = platform::trimAsciiSpace(lines[i].substr(eq + 1));
    const char quote = value.empty() ? '\0' : value.front();
    // The size test keeps a lone quote from serving as both the opening and the closing one; such
    // a value goes to the multi-line branch below.
    if ((quote == '"' || quote == '\'') && value.size() >= 2 && value.back() == quote) {
      out.set(name, decodeEscapes(value.substr(1, value.size() - 2)));
    } else if (quote == '"' || quote == '\'') {
      // A value that opens a quote without closing it runs on to the first line ending in it.
      std::string collected(value.substr(1));
      bool closed = false;
      std::size_t j = i + 1;
      for (; j < lines.size(); ++j) {
        const std::string_view line = platform::trimAsciiSpaceEnd(lines[j]);
        // Restores the break that splitLines removed, as a line feed whatever it was before.
        // `K="a` followed by `b"` gives `a`, a line feed and `b`.
        collected += '\n';
        if (!line.empty() && line.back() == quote) {
          collected += line.substr(0, line.size() - 1);
          closed = true;
          break;
        }
        collected += lines[j];
      }
      if (closed) {
        out.set(name, std::move(collected));
        // Moves to the closing line, so that the loop's own increment goes on with the line after
        // it.
        i = j;
      } else {
        break;  // the rest of the file belongs to the unterminated value, which is dropped
      }
    } else {
      out.set(name, decodeEscapes(value));
    }
  }
  return out.take();
}

// One line with a plain name before its `=` is enough. This is stricter than parseDotenv, which
// takes any name that is not blank.
bool isDotenv(std::string_view text) {
  for (const std::string_view line : splitLines(text)) {
    const std::string_view trimmed = platform::trimAsciiSpace(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    if (isPlainName(platform::trimAsciiSpace(line.substr(0, eq)))) return true;
  }
  return false;
}

std::string serializeDotenv(const model::TextMap& variables,
                            std::chrono::system_clock::time_point generated) {
  std::string out = "# Environment variables exported from Vorlent\n# Generated: " +
                    platform::formatIsoTime(generated) + "\n";
  for (const auto& [name, value] : variables) {
    // parseDotenv drops a line with a blank name, so such an entry could not be read back.
    if (platform::trimAsciiSpace(name).empty()) continue;
    // The line feed comes before each entry, so an empty line follows the header and the last
    // entry has none after it.
    out += '\n';
    out += name;
    out += '=';
    if (!needsQuotes(value)) {
      out += value;
      continue;
    }
    out += '"';
    for (const char c : value) {
      switch (c) {
        // Backslashes must be doubled because decodeEscapes runs on the quoted text: `C:\new` is
        // written as `"C:\\new"`, and a single backslash would come back as a line feed.
        case '\\':
          out += "\\\\";
          break;
        case '"':
          out += "\\\"";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          out += c;
      }
    }
    out += '"';
  }
  return out;
}

DotenvMerge mergeVariables(const model::TextMap& existing, const model::TextMap& imported,
                           bool overwrite) {
  DotenvMerge out;
  out.merged = existing;
  out.merged.reserve(existing.size() + imported.size());
  // Names are looked up by views of the inputs' own names, which outlive the merge.
  std::unordered_map<std::string_view, std::size_t> places;
  places.reserve(existing.size() + imported.size());
  // `merged` starts as a copy of `existing`, so positions in one hold for the other. If a name
  // occurs twice there, the first entry is the one indexed and updated.
  for (std::size_t i = 0; i < existing.size(); ++i) places.try_emplace(existing[i].first, i);
  for (const auto& [name, value] : imported) {
    // The size is the position the new entry is about to take. A name repeated within `imported`
    // finds that entry the second time and counts as updated or skipped.
    const auto [at, added] = places.try_emplace(name, out.merged.size());
    if (added) {
      out.merged.emplace_back(name, value);
      ++out.added;
    } else if (overwrite) {
      out.merged[at->second].second = value;
      ++out.updated;
    } else {
      ++out.skipped;
    }
  }
  return out;
}

EnvironmentMerge mergeIntoEnvironment(const model::Variables& existing,
                                      const model::TextMap& imported, bool overwrite) {
  EnvironmentMerge out;
  // Decides the form of new entries, so that a typed set gets typed ones. An empty set counts as
  // untyped and receives plain values.
  const bool typed = !existing.empty() && model::isTyped(existing);
  std::vector<model::Variables::Entry> entries(existing.begin(), existing.end());
  entries.reserve(existing.size() + imported.size());
  std::unordered_map<std::string_view, std::size_t> places;
  places.reserve(existing.size() + imported.size());
  for (std::size_t i = 0; i < existing.size(); ++i) {
    places.try_emplace(existing.entries()[i].first, i);
  }
  for (const auto& [name, value] : imported) {
    const auto [at, added] = places.try_emplace(name, entries.size());
    if (added) {
      if (typed) {
        model::TypedVariable variable;
        variable.value = value;
        entries.emplace_back(name, std::move(variable));
      } else {
        entries.emplace_back(name, value);
      }
      ++out.added;
      continue;
    }
    if (!overwrite) {
      ++out.skipped;
      continue;
    }
    ++out.updated;
    model::VariableValue& current = entries[at->second].second;
    if (auto* variable = std::get_if<model::TypedVariable>(&current)) {
      if (variable->isSecret()) {
        // A secret's new value is handed back in secretValues and its entry stays unchanged, so
        // the caller has to store it. It has already been counted as updated.
        out.secretValues.emplace_back(name, value);
      } else {
        // Assigns the value alone, so the variable's other fields survive the import.
        variable->value = value;
      }
    } else {
      current = value;
    }
  }
  out.variables = model::Variables(std::move(entries));
  return out;
}

// Counts of zero are left out: 2, 0 and 1 give "Variables imported: 2 added, 1 skipped".
std::string dotenvImportMessage(int added, int updated, int skipped) {
  std::vector<std::string> parts;
  if (added > 0) parts.push_back(std::to_string(added) + " added");
  if (updated > 0) parts.push_back(std::to_string(updated) + " updated");
  if (skipped > 0) parts.push_back(std::to_string(skipped) + " skipped");
  std::string out = "Variables imported: ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ", ";
    out += parts[i];
  }
  return out;
}

std::vector<std::string> sensitiveDotenvNames(const model::TextMap& variables) {
  static constexpr std::string_view words[] = {
      "key", "secret", "token", "password", "auth", "credential", "api_key", "apikey", "private"};
  std::vector<std::string> out;
  for (const auto& [name, value] : variables) {
    const std::string key = platform::toLowerAscii(name);
    for (const std::string_view word : words) {
      if (key.find(word) != std::string::npos) {
        out.push_back(name);
        // One match is enough; without this, `API_KEY` would be listed for `key` and again for
        // `api_key`.
        break;
      }
    }
  }
  return out;
}

// Lower-cases the name and turns each run of white space into one underscore: `My  Prod Env`
// becomes `my_prod_env.env`, and an empty name gives `.env`.
std::string dotenvFileName(std::string_view environmentName) {
  std::string out;
  bool inSpace = false;
  for (const char c : platform::toLowerAscii(environmentName)) {
    if (platform::isAsciiSpace(c)) {
      if (!inSpace) out += '_';
      inSpace = true;
    } else {
      out += c;
      inSpace = false;
    }
  }
  return out + ".env";
}

}  // namespace vorlent::io

// Splitting pasted text into commands and commands into words, for the three shells whose
// quoting the exporter writes.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/curl_import.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace vorlent::io {

namespace {

// Tests ASCII ranges directly, so the locale has no say and the bytes of multi-byte UTF-8
// characters count as word boundaries.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every whole word `curl.exe` in any case becomes `curl`.
std::string normaliseProgramWord(std::string_view text) {
  constexpr std::string_view kExe = "curl.exe";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Both neighbours decide what a whole word is: `mycurl.exe` and `curl.exes` stay as they are,
    // while the start and the end of the text count as boundaries.
    const bool boundaryBefore = i == 0 || !isWordChar(text[i - 1]);
    if (boundaryBefore && platform::startsWithIgnoreCase(text.substr(i), kExe)) {
      const std::size_t end = i + kExe.size();
      if (end == text.size() || !isWordChar(text[end])) {
        out += "curl";
        i = end;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// A marker followed by an optional carriage return, a line feed and any white space becomes one
// blank.
std::string joinContinuations(std::string_view text, std::string_view markers) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (markers.find(text[i]) != std::string_view::npos) {
      // `j` looks ahead without moving `i`, so a marker that does not stand before a line end
      // falls through and is copied, which leaves `\"` inside a line for the tokenizer.
      std::size_t j = i + 1;
      if (j < text.size() && text[j] == '\r') ++j;
      if (j < text.size() && text[j] == '\n') {
        ++j;
        while (j < text.size() && platform::isJsonSpace(text[j])) ++j;
        // The skip above also swallows further line feeds, so blank lines right after a marker
        // vanish and do not end the command in splitCurlCommands.
        out.push_back(' ');
        i = j;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// --- Unix and PowerShell: the quoting is read straight from the command text. -------------

struct WordBuilder {
  Token token;
  // Set by a piece of any length, even an empty one, so that `''` still makes a word.
  bool started = false;

  // Records the quoting alone; the caller appends the text to `token.value` itself. The first
  // quote wins, so `'a'"b"` has `'` as its quoteChar.
  void quotedPiece(char quote) {
    started = true;
    if (!token.quoted) {
      token.quoted = true;
      token.quoteChar = quote;
    }
  }
  // Keeps a second copy of text that the caller has already appended to `token.value`, apart from
  // the quoted text, for checkShellExpansion.
  void barePiece(std::string piece) {
    started = true;
    if (!piece.empty()) token.bareParts.push_back(std::move(piece));
  }
};

// `known` tells the caller whether the backslash was part of an escape. When it is false, the
// returned character is to be ignored and the backslash kept.
char unixDoubleQuoteEscape(char c, bool& known) {
  known = true;
  switch (c) {
    case '"':
    case '\\':
    case '$':
      return c;
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    default:
      known = false;
      return c;
  }
}

// A letter that is not listed stands for itself, so a back-tick before `"` or `$` gives that
// character and the back-tick is dropped.
char powerShellEscape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case '0':
      return '\0';
    default:
      return c;
  }
}

// Up to `limit` digits of base 8 or 16 from `i`; the value, and `i` moved past them.
char32_t readDigits(std::string_view text, std::size_t& i, std::size_t limit, int base) {
  // The largest limit in use is eight hexadecimal digits, which just fill 32 bits, so the value
  // cannot overflow. With no digit at all `i` stays put, and that is how the caller tells `\x`
  // without digits from `\x0`.
  char32_t value = 0;
  for (std::size_t count = 0; count < limit && i < text.size(); ++count, ++i) {
    const int digit = platform::hexDigitValue(text[i]);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
  }
  return value;
}

// The body of a bash `$'...'` word from `i` (just past the opening quote) to the closing quote,
// with its backslash escapes; returns the index past the closing quote. As in bash, a NUL ends
// the text, and an escape bash does not know keeps its backslash.
std::size_t readAnsiCQuoted(std::string_view text, std::size_t i, std::string& out) {
  // Once set, nothing more is appended, yet the scan goes on to the closing quote. Leaving the
  // loop early would make the rest of the quoted text look like further words.
  bool ended = false;
  const auto put = [&](char32_t codePoint) {
    if (codePoint == 0) ended = true;
    if (!ended) platform::appendUtf8(out, codePoint);
  };
  while (i < text.size() && text[i] != '\'') {
    // A backslash that is the last character of the text has nothing to escape and is copied as it
    // is.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      if (!ended) out.push_back(text[i]);
      ++i;
      continue;
    }
    const char c = text[i + 1];
    // Kept so that an escape which cannot be decoded can be copied out exactly as written.
    const std::size_t escapeStart = i;
    i += 2;
    switch (c) {
      case 'a':
        put(0x07);
        break;
      case 'b':
        put(0x08);
        break;
      case 'e':
      case 'E':
        put(0x1B);
        break;
      case 'f':
        put(0x0C);
        break;
      case 'n':
        put(0x0A);
        break;
      case 'r':
        put(0x0D);
        break;
      case 't':
        put(0x09);
        break;
      case 'v':
        put(0x0B);
        break;
      case '\\':
      case '\'':
      case '"':
      case '?':
        put(static_cast<unsigned char>(c));
        break;
      case 'c':
        if (i < text.size()) {
          // A control character is the low five bits of the character named: `\cA` is 0x41 & 0x1F
          // = 1.
          put(static_cast<unsigned char>(text[i]) & 0x1F);
          ++i;
        } else {
          if (!ended) out.append("\\c");
        }
        break;
      case 'x':
      case 'u':
      case 'U': {
        const std::size_t limit = c == 'x' ? 2 : c == 'u' ? 4 : 8;
        const std::size_t digitsStart = i;
        const char32_t value = readDigits(text, i, limit, 16);
        if (i == digitsStart) {
          if (!ended) out.append(text.substr(escapeStart, 2));
        } else if (c == 'x') {
          // \xHH is one byte, as bash writes it, not a character.
          if (value == 0) ended = true;
          if (!ended) out.push_back(static_cast<char>(value));
        } else if (value == 0) {
          ended = true;
        } else if (!ended && !platform::appendUtf8(out, value)) {
          out.append(text.substr(escapeStart, i - escapeStart));
        }
        break;
      }
      default:
        if (c >= '0' && c <= '7') {
          // The first octal digit was already consumed as `c`, so step back to read it with the
          // others: `\101` is 64 + 0 + 1 = 65, the letter A.
          --i;
          const char32_t value = readDigits(text, i, 3, 8);
          if (value == 0) ended = true;
          if (!ended) out.push_back(static_cast<char>(value & 0xFF));
        } else if (!ended) {
          out.append(text.substr(escapeStart, 2));
        }
    }
  }
  // With no closing quote `i` already equals the text size, and adding one would put it past the
  // end.
  return i < text.size() ? i + 1 : i;
}

// `i` must be a valid index. The bare-piece loop asks this too, so that it stops in time for
// `a$'b'` to be read as a bare `a` glued to a decoded piece.
bool startsAnsiCQuote(std::string_view text, std::size_t i) {
  return text[i] == '$' && i + 1 < text.size() && (text[i + 1] == '\'' || text[i + 1] == '"');
}

// The outer loop makes one word per turn and the inner one adds pieces to it until white space
// outside quotes. `a"b c"d` becomes the one word `ab cd`, with `a` and `d` as its bareParts and
// `"` as its quoteChar.
std::vector<Token> tokenizeQuotedShell(std::string_view text, bool powerShell) {
  std::vector<Token> words;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && platform::isJsonSpace(text[i])) ++i;
    if (i >= n) break;
    WordBuilder word;
    while (i < n && !platform::isJsonSpace(text[i])) {
      const char c = text[i];
      if (!powerShell && startsAnsiCQuote(text, i)) {
        if (text[i + 1] == '\'') {
          word.quotedPiece('\'');
          i = readAnsiCQuoted(text, i + 2, word.token.value);
        } else {
          ++i;  // bash's $"..." is a double-quoted word
        }
        continue;
      }
      if (c == '"') {
        word.quotedPiece('"');
        ++i;
        while (i < n && text[i] != '"') {
          if (!powerShell && text[i] == '\\' && i + 1 < n) {
            bool known = false;
            const char escaped = unixDoubleQuoteEscape(text[i + 1], known);
            if (known) {
              word.token.value.push_back(escaped);
              i += 2;
            } else {
              // Just the backslash is consumed here; the next turn reads the character after it as
              // ordinary text, so `\d` keeps both characters.
              word.token.value.push_back('\\');
              ++i;
            }
            continue;
          }
          if (powerShell && text[i] == '`' && i + 1 < n) {
            word.token.value.push_back(powerShellEscape(text[i + 1]));
            i += 2;
            continue;
          }
          word.token.value.push_back(text[i]);
          ++i;
        }
        // PowerShell writes a quote inside double quotes also as two quotes.
        if (powerShell && i + 1 < n && text[i] == '"' && text[i + 1] == '"') {
          // `i` stands on the first of the two quotes and moves on by one, so the next turn takes
          // the second as an opening quote and the text continues: `"a""b"` gives `a"b`.
          word.token.value.push_back('"');
          ++i;
          continue;
        }
        if (i < n) ++i;  // the closing quote; a missing one runs the word to the end
      } else if (c == '\'') {
        word.quotedPiece('\'');
        ++i;
        while (i < n) {
          if (text[i] == '\'') {
            // A doubled quote is special to PowerShell alone: `'a''b'` is `a'b` there, while for
            // Unix it is two adjoining pieces that give `ab`.
            if (powerShell && i + 1 < n && text[i + 1] == '\'') {
              word.token.value.push_back('\'');
              i += 2;
              continue;
            }
            break;
          }
          word.token.value.push_back(text[i]);
          ++i;
        }
        if (i < n) ++i;
      } else {
        const char escape = powerShell ? '`' : '\\';
        std::string piece;
        // The branches above have taken the quotes and `$'`, so the first character passes all
        // these tests. The piece is therefore not empty and the outer loop moves forward.
        while (i < n && !platform::isJsonSpace(text[i]) && text[i] != '"' && text[i] != '\'' &&
               (powerShell || !startsAnsiCQuote(text, i))) {
          if (text[i] == escape && i + 1 < n && !platform::isJsonSpace(text[i + 1])) {
            piece.push_back(powerShell ? powerShellEscape(text[i + 1]) : text[i + 1]);
            i += 2;
            continue;
          }
          piece.push_back(text[i]);
          ++i;
        }
        // Append before the move below; in the other order the piece would already have been
        // emptied into bareParts.
        word.token.value += piece;
        word.barePiece(std::move(piece));
      }
    }
    if (word.started) words.push_back(std::move(word.token));
  }
  return words;
}

// --- The Windows command prompt: cmd removes its carets first, then curl.exe splits its own
// command line by the C runtime's rules. ------------------------------------------------------

std::string cmdLayer(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The quote state as cmd sees it: inside quotes a caret is plain text. A `^"` goes through the
  // caret branch and does not toggle the state, so the carets after it still work: `^"a^&b^"`
  // becomes `"a&b"`.
  bool inQuote = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      inQuote = !inQuote;
      out.push_back(c);
      ++i;
    } else if (c == '^' && !inQuote && i + 1 < text.size()) {
      std::size_t j = i + 1;
      // Steps over the carriage return, so that a caret before CRLF gives one blank, the same as
      // before a lone line feed.
      if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
      if (text[j] == '\n') {
        out.push_back(' ');
      } else {
        out.push_back(text[j]);
      }
      i = j + 1;
    } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      // A doubled percent sign is halved inside and outside quotes; a single one is copied by the
      // last branch.
      out.push_back('%');
      i += 2;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// Takes the output of cmdLayer, with the carets already gone. It leaves bareParts empty, so these
// words offer checkShellExpansion no bare text, and it stores empty words too, so `""` remains an
// argument.
std::vector<Token> tokenizeRuntimeCommandLine(std::string_view text) {
  std::vector<Token> words;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && platform::isJsonSpace(text[i])) ++i;
    if (i >= n) break;
    Token token;
    bool inQuote = false;
    while (i < n && (inQuote || !platform::isJsonSpace(text[i]))) {
      if (text[i] == '\\') {
        // A run of backslashes matters only before a quote, where it is halved. Three and a quote
        // give 3 / 2 = 1 backslash and, the count being odd, a literal quote. Two and a quote give
        // one backslash, and the quote is left for the next turn to open or close the quoting.
        // Elsewhere, as in `C:\dir`, the run is kept whole.
        std::size_t count = 0;
        while (i < n && text[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && text[i] == '"') {
          token.value.append(count / 2, '\\');
          if (count % 2 == 1) {
            token.value.push_back('"');
            ++i;
          }
        } else {
          token.value.append(count, '\\');
        }
        continue;
      }
      if (text[i] == '"') {
        // Two quotes inside a quoted run are one literal quote and the run goes on, so `"a""b c"`
        // is the single word `a"b c`.
        if (inQuote && i + 1 < n && text[i + 1] == '"') {
          token.value.push_back('"');
          i += 2;
          continue;
        }
        inQuote = !inQuote;
        token.quoted = true;
        token.quoteChar = '"';
        ++i;
        continue;
      }
      token.value.push_back(text[i]);
      ++i;
    }
    words.push_back(std::move(token));
  }
  return words;
}

}  // namespace

bool isCurlCommand(std::string_view text) {
  const std::string_view trimmed = platform::trim(text);
  for (const std::string_view word : {std::string_view("curl.exe"), std::string_view("curl")}) {
    if (trimmed.size() > word.size() && platform::startsWithIgnoreCase(trimmed, word)) {
      // Any white space the page's trim knows, no-break and ideographic spaces included.
      const std::string_view rest = trimmed.substr(word.size());
      // The outer trim has removed white space at the end, so trimming can shorten `rest` at its
      // front alone, which means that white space follows the word. `curling x` fails here.
      if (platform::trim(rest).size() < rest.size()) return true;
    }
  }
  return false;
}

// A caret sign returns at once while the PowerShell signs are collected to the end, so the command
// prompt wins over an earlier back-tick. Give it the whole pasted text: splitCurlCommands removes
// the continuation markers and shortens `curl.exe`, after which a command is no longer recognised
// as PowerShell's.
CurlShell detectCurlShell(std::string_view text) {
  bool backTickContinuation = false;
  bool powerShellEscapes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::size_t next = i + 1;
    if (next < text.size() && text[next] == '\r') ++next;
    const bool atLineEnd = next < text.size() && text[next] == '\n';
    if (c == '^' && (atLineEnd || (i + 1 < text.size() && text[i + 1] == '"'))) {
      return CurlShell::Cmd;
    }
    if (c == '`' && atLineEnd) backTickContinuation = true;
    if (c == '`' && i + 1 < text.size() &&
        (text[i + 1] == '$' || text[i + 1] == '"' || text[i + 1] == '`')) {
      powerShellEscapes = true;
    }
  }
  if (backTickContinuation) return CurlShell::PowerShell;
  // Escaped quotes and dollars are PowerShell's only on a line that calls curl.exe.
  if (powerShellEscapes && platform::startsWithIgnoreCase(platform::trim(text), "curl.exe")) {
    return CurlShell::PowerShell;
  }
  return CurlShell::Unix;
}

std::vector<std::string> splitCurlCommands(std::string_view text, CurlShell shell) {
  if (shell == CurlShell::Auto) shell = detectCurlShell(text);
  // A byte order mark left in place would keep the first line from starting with `curl`.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string normalised = normaliseProgramWord(text);
  // Must run before the text is cut into lines. Backslash and back-tick are joined for all shells,
  // the caret for the command prompt alone, since elsewhere it is an ordinary character.
  normalised = joinContinuations(normalised, shell == CurlShell::Cmd ? "\\`^" : "\\`");

  std::vector<std::string> commands;
  std::string current;
  bool open = false;
  // Stores the command being gathered, if there is one, and resets the state, so calling it with
  // nothing open does no harm.
  const auto close = [&] {
    if (open) {
      const std::string_view trimmed = platform::trimJsonSpace(current);
      if (!trimmed.empty()) commands.emplace_back(trimmed);
    }
    current.clear();
    open = false;
  };
  std::string_view rest = normalised;
  while (true) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = platform::trimJsonSpace(line);
    // A blank line or a `#` line ends the command. Lines after it are dropped until the next
    // `curl` line, as is any text before the first one.
    if (line.empty() || line.front() == '#') {
      close();
    } else if (line == "curl" || line.starts_with("curl ")) {
      close();
      current.assign(line);
      open = true;
    } else if (open) {
      // A line without a marker before it still belongs to the open command, joined by one blank.
      current.push_back(' ');
      current.append(line);
    }
    // Tested after the line is handled, so a last line without a line feed still counts.
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  close();
  return commands;
}

// Expects the program word as splitCurlCommands leaves it, in lower case and without `.exe`. The
// word is removed, so the first token is the first argument.
std::vector<Token> tokenizeCurlCommand(std::string_view command, CurlShell shell) {
  if (shell == CurlShell::Auto) shell = detectCurlShell(command);
  if (command.starts_with("curl")) {
    command.remove_prefix(4);
    while (!command.empty() && platform::isJsonSpace(command.front())) command.remove_prefix(1);
  }
  switch (shell) {
    case CurlShell::Cmd:
      return tokenizeRuntimeCommandLine(cmdLayer(command));
    case CurlShell::PowerShell:
      return tokenizeQuotedShell(command, true);
    // detectCurlShell does not return Auto, so this label merely completes the switch.
    case CurlShell::Auto:
    case CurlShell::Unix:
      break;
  }
  return tokenizeQuotedShell(command, false);
}

}  // namespace vorlent::io

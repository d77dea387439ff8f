/*
 * Checks each stage of reading cURL text, from recognising and splitting commands through
 * tokenizing to the parsed request and its issues. Most tests are tables that pair a command with
 * the result it must give, and the failing command is printed with the mismatch. parseCurlCommand
 * handles a single command, while parseCurlInput takes a whole paste and gathers requests, errors,
 * warnings and counts. Some problems stop a command and others only leave a warning, so the tables
 * check which of the two happens as well as the text.
 */
#include "io/curl_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorlent::io {
namespace {

using model::KeyValueRow;

// The value is set even when empty, so a bare `flag` in a query is expected with an empty value,
// not with none.
KeyValueRow row(std::string key, std::string value) {
  KeyValueRow out;
  out.key = std::move(key);
  out.value = std::move(value);
  out.enabled = true;
  return out;
}

// A failed parse is reported with its message but does not stop the test; the default request
// returned then keeps the caller from reading a result that isn't there.
ParsedCurlRequest parseOne(const std::string& text) {
  auto parsed = parseCurlCommand(text, 1);
  EXPECT_TRUE(parsed.ok()) << text << " -> " << (parsed.ok() ? "" : parsed.message());
  return parsed.ok() ? *parsed : ParsedCurlRequest{};
}

bool hasIssue(const std::vector<CurlIssue>& issues, const std::string& code) {
  for (const CurlIssue& i : issues) {
    if (i.code == code) return true;
  }
  return false;
}

// Letter case, leading blanks and the .exe ending don't matter, but white space must follow the
// word: `curl` alone and `curlx` are both refused. The no-break space is two bytes in UTF-8, so a
// check of single ASCII characters would miss it.
TEST(CurlRecognise, StartsWithCurlAndWhiteSpace) {
  EXPECT_TRUE(isCurlCommand("  curl https://a.b"));
  EXPECT_TRUE(isCurlCommand("CURL.EXE\thttps://a.b"));
  EXPECT_TRUE(isCurlCommand("curl\xC2\xA0https://a.b"));  // no-break space
  EXPECT_FALSE(isCurlCommand("curl"));
  EXPECT_FALSE(isCurlCommand("curlx https://a.b"));
  EXPECT_FALSE(isCurlCommand("wget https://a.b"));
}

TEST(CurlSplit, CommandsCommentsAndContinuations) {
  struct Case {
    std::string input;
    std::vector<std::string> expected;
  };
  // A line that starts with curl opens a new command, and other lines are joined to the current
  // one with a blank. A continuation mark is removed but the blank before it stays, hence the two
  // blanks in `a.com  -d`. Comment lines and text before the first command are dropped, and
  // curl.exe is shortened to curl. A lone `curl` is kept as a command, so that parsing can report
  // it as empty.
  const std::vector<Case> cases = {
      {"curl a.com\n\ncurl b.com", {"curl a.com", "curl b.com"}},
      {"curl a.com\n# next\ncurl b.com", {"curl a.com", "curl b.com"}},
      {"curl a.com\n  -H 'X: 1'", {"curl a.com -H 'X: 1'"}},
      {"curl a.com \\\r\n   -d x=1 \\\n  -X PUT", {"curl a.com  -d x=1  -X PUT"}},
      {"curl.exe a.com `\n -H 'X: 1'", {"curl a.com  -H 'X: 1'"}},
      {"\xEF\xBB\xBFintro text\ncurl a.com", {"curl a.com"}},
      {"no command here", {}},
      {"curl\ncurl a.com", {"curl", "curl a.com"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCurlCommands(c.input), c.expected) << c.input;
}

TEST(CurlTokenize, QuotingRules) {
  struct Case {
    std::string command;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {R"(curl "a\"b\\c\$d\ne\qf")", {"a\"b\\c$d\ne\\qf"}},
      {R"(curl 'a\n"b')", {"a\\n\"b"}},
      {R"(curl a\ b\"c)", {"a\\", "b\"c"}},
      {"curl '' x", {"", "x"}},
      {"curl 'unterminated rest of line", {"unterminated rest of line"}},
      {"curl \"unterminated \\", {"unterminated \\"}},
      // Touching pieces are one word, as in every shell: the way a quote is written in single
      // quotes depends on it.
      {R"(curl 'it'\''s' abc"def")", {"it's", "abcdef"}},
      // Bash's ANSI-C quoting, as browsers write bodies with line breaks.
      {R"(curl $'a\nb\t\x41\u00e9\'q\\ \"' x$'y'z)", {"a\nb\tA\xC3\xA9'q\\ \"", "xyz"}},
      {R"(curl $'\101\cA\e\q' $'\U0001F600' $'a\0b' $"dq")",
       {"A\x01\x1B\\q", "\xF0\x9F\x98\x80", "a", "dq"}},
      {R"(curl $'\xZ\u' $'\uD800')", {"\\xZ\\u", "\\uD800"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    for (const Token& t : tokenizeCurlCommand(c.command)) words.push_back(t.value);
    EXPECT_EQ(words, c.words) << c.command;
  }
  // Tokens also remember whether and how they were quoted. The difference matters to a shell:
  // `$TOKEN` is a variable when bare and plain text in single quotes, and the Issues test expects
  // both outcomes.
  const auto tokens = tokenizeCurlCommand("curl 'a' b");
  ASSERT_EQ(tokens.size(), 2U);
  EXPECT_TRUE(tokens[0].quoted);
  EXPECT_EQ(tokens[0].quoteChar, '\'');
  EXPECT_FALSE(tokens[1].quoted);
}

TEST(CurlParse, RequestsFromCommands) {
  struct Case {
    std::string command;
    std::string method;
    std::string url;
    std::string bodyType;
    std::vector<KeyValueRow> params;
  };
  // Data implies POST unless -X names a known method; an unknown one such as FOO is passed over,
  // leaving GET without data and POST with it. -G moves the data to the query and makes the
  // request a GET again. A plus sign depends on its source: a+b from -G data is read as "a b", but
  // in the URL it stays "a+b". Empty query pieces and the fragment are dropped, and `=v` becomes a
  // key. --url wins over a bare address.
  const std::vector<Case> cases = {
      {"curl https://api.x.io/users/42 -H 'Accept: application/json'",
       "GET",
       "https://api.x.io/users/42",
       "none",
       {}},
      {"curl -d '{\"a\":1}' https://x.io/a", "POST", "https://x.io/a", "json", {}},
      {"curl -X PUT -d x=1 https://x.io/a", "PUT", "https://x.io/a", "x-www-form-urlencoded", {}},
      {"curl -G -d q=a+b https://x.io/s", "GET", "https://x.io/s", "none", {row("q", "a b")}},
      {"curl 'https://x.io/s?q=a+b&flag&=v&&x=%41#frag'",
       "GET",
       "https://x.io/s",
       "none",
       {row("q", "a+b"), row("flag", ""), row("=v", ""), row("x", "A")}},
      // A lone "%" keeps its piece as written instead of failing the import.
      {"curl 'https://x.io/s?off=50%&q=%zz'",
       "GET",
       "https://x.io/s",
       "none",
       {row("off", "50%"), row("q", "%zz")}},
      {"curl -X FOO https://x.io", "GET", "https://x.io", "none", {}},
      {"curl -d x https://x.io -X foo", "POST", "https://x.io", "raw", {}},
      {"curl -I --head https://x.io", "HEAD", "https://x.io", "none", {}},
      {"curl -w '%{http_code}' https://x.io", "GET", "https://x.io", "none", {}},
      {"curl --url https://b.io https://a.io", "GET", "https://b.io", "none", {}},
      {"curl localhost:3000/api", "GET", "localhost:3000/api", "none", {}},
      {"curl -XPOST https://x.io", "POST", "https://x.io", "none", {}},
      {"curl -d 'a={b}' https://x.io", "POST", "https://x.io", "raw", {}},
      {"curl -H 'Content-Type: application/json' -d 'not json' https://x.io",
       "POST",
       "https://x.io",
       "json",
       {}},
  };
  for (const Case& c : cases) {
    const ParsedCurlRequest parsed = parseOne(c.command);
    EXPECT_EQ(parsed.method, c.method) << c.command;
    EXPECT_EQ(parsed.url, c.url) << c.command;
    EXPECT_EQ(parsed.bodyType, c.bodyType) << c.command;
    EXPECT_EQ(parsed.params, c.params) << c.command;
  }
}

// What curl itself sends for a command, option by option: every case here once imported a
// different request (or the same one without saying what was left out).
TEST(CurlParse, SendsWhatCurlSends) {
  struct Case {
    std::string command;
    // Empty for a command that must fail; `warnings` then holds the code of the error, without a
    // trigger.
    std::string method;
    std::string url;
    std::vector<KeyValueRow> params;
    std::vector<KeyValueRow> headers;
    std::string body;  // bodyType, then ":" and the body as text (rows as key=value&...)
    std::vector<std::string> warnings;  // "CODE trigger"
  };
  // curl declares this type itself when -d comes without a Content-Type, so the importer has to
  // add it as a visible row or the request would go out differently.
  const KeyValueRow form = row("Content-Type", "application/x-www-form-urlencoded");
  const KeyValueRow json = row("Content-Type", "application/json");
  // --json implies this header as well as the JSON Content-Type, each only where the command
  // doesn't set its own.
  const KeyValueRow acceptJson = row("Accept", "application/json");
  const std::vector<Case> cases = {
      {"curl --json '{\"a\":1}' https://x.io/items",
       "POST",
       "https://x.io/items",
       {},
       {json, acceptJson},
       "json:{\"a\":1}",
       {}},
      // Pieces are concatenated; a given header wins over the one --json implies.
      {"curl --json '{\"a\":' --json '1}' -H 'Accept: text/plain' https://x.io",
       "POST",
       "https://x.io",
       {},
       {row("Accept", "text/plain"), json},
       "json:{\"a\":1}",
       {}},
      {"curl --trace-ascii log2.txt -X POST -d a=1 http://host/x",
       "POST",
       "http://host/x",
       {},
       {form},
       "x-www-form-urlencoded:a=1",
       {"IGNORED_FLAG --trace-ascii"}},
      {"curl -o out.json --connect-timeout 5 -m 9 -c jar.txt https://x.io/a",
       "GET",
       "https://x.io/a",
       {},
       {},
       "none:",
       {"IGNORED_FLAG -o", "IGNORED_FLAG --connect-timeout", "IGNORED_FLAG -m", "IGNORED_FLAG -c"}},
      {"curl --upload-file reports/file.txt http://host/",
       "PUT",
       "http://host/file.txt",
       {},
       {},
       "binary:",
       {"FILE_REFERENCE --upload-file"}},
      {"curl -T a.bin https://host/put/here",
       "PUT",
       "https://host/put/here",
       {},
       {},
       "binary:",
       {"FILE_REFERENCE -T"}},
      {"curl --url-query 'q=a b' --url-query '+raw=%20x' --url-query =only "
       "--url-query 'n%41=1' 'https://x.io/s?x=1'",
       "GET",
       "https://x.io/s",
       {row("x", "1"), row("q", "a b"), row("raw", " x"), row("only", ""), row("nA", "1")},
       {},
       "none:",
       {}},
      {"curl --url-query @list.txt --url-query k@v.txt https://x.io/s",
       "GET",
       "https://x.io/s",
       {row("k", "")},
       {},
       "none:",
       {"FILE_REFERENCE --url-query", "FILE_REFERENCE --url-query"}},
      {"curl -b cookies.txt https://x.io",
       "GET",
       "https://x.io",
       {},
       {},
       "none:",
       {"FILE_REFERENCE -b"}},
      {"curl -b a=1 -H 'X: y' --cookie 'b=2; c=3' https://x.io",
       "GET",
       "https://x.io",
       {},
       {row("Cookie", "a=1; b=2; c=3"), row("X", "y")},
       "none:",
       {}},
      {"curl -d a=1 -d 'b=x y' https://x.io",
       "POST",
       "https://x.io",
       {},
       {form},
       "x-www-form-urlencoded:a=1&b=x y",
       {}},
      {"curl --data-urlencode 'n%41=b c' https://x.io",
       "POST",
       "https://x.io",
       {},
       {form},
       "x-www-form-urlencoded:nA=b c",
       {}},
      // JSON without a type goes out as curl sends it: the JSON text, declared as a form.
      {"curl -d '{\"a\":1}' https://x.io",
       "POST",
       "https://x.io",
       {},
       {form},
       "json:{\"a\":1}",
       {}},
      {"curl --data-binary 'hello' https://x.io",
       "POST",
       "https://x.io",
       {},
       {form},
       "raw:hello",
       {}},
      {"curl --data-raw '@not-a-file' https://x.io",
       "POST",
       "https://x.io",
       {},
       {form},
       "raw:@not-a-file",
       {}},
      // A form type on data that is not form fields keeps the data as written.
      {"curl -H 'Content-Type: application/x-www-form-urlencoded' -d '{\"a\":\"b=c\"}' "
       "https://x.io",
       "POST",
       "https://x.io",
       {},
       {form},
       "json:{\"a\":\"b=c\"}",
       {}},
      // Browsers copy multipart bodies as ANSI-C quoted text with their own boundary.
      {"curl 'https://x.io/up' -H 'content-type: multipart/form-data; boundary=XX' "
       "--data-raw $'--XX\\r\\nContent-Disposition: form-data; "
       "name=\"a\"\\r\\n\\r\\n1\\r\\n--XX--\\r\\n'",
       "POST",
       "https://x.io/up",
       {},
       {row("content-type", "multipart/form-data; boundary=XX")},
       "raw:--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XX--\r\n",
       {}},
      {"curl -x http://proxy:8080 --cacert ca.pem -E cert.pem:pw --digest -u a:b https://x.io/a",
       "GET",
       "https://x.io/a",
       {},
       {},
       "none:",
       {"UNSUPPORTED_FLAG -x", "UNSUPPORTED_FLAG --cacert", "UNSUPPORTED_FLAG -E",
        "UNSUPPORTED_FLAG --digest"}},
      {"curl -sSLX POST https://x.io -d x=1",
       "POST",
       "https://x.io",
       {},
       {form},
       "x-www-form-urlencoded:x=1",
       {"IGNORED_FLAG -s", "IGNORED_FLAG -S", "IGNORED_FLAG -L"}},
      {"curl -sd@body.json https://x.io", "", "", {}, {}, "", {"FILE_REFERENCE"}},
      {"curl --json @body.json https://x.io", "", "", {}, {}, "", {"FILE_REFERENCE"}},
      {"curl --frobnicate https://x.io --no-compressed",
       "GET",
       "https://x.io",
       {},
       {},
       "none:",
       {"UNKNOWN_FLAG --frobnicate", "IGNORED_FLAG --no-compressed"}},
      {"curl --expand-data '{{x}}' https://x.io",
       "GET",
       "https://x.io",
       {},
       {},
       "none:",
       {"UNSUPPORTED_FLAG --expand-data"}},
      {"curl https://a.io https://b.io",
       "GET",
       "https://a.io",
       {},
       {},
       "none:",
       {"EXTRA_ARGUMENT https://b.io"}},
      {"curl -F 'data=<body.json' --form-string 'raw=@kept;type=x' https://x.io",
       "POST",
       "https://x.io",
       {},
       {},
       "form-data:data=<body.json&raw=@kept;type=x",
       {"FILE_REFERENCE -F"}},
      {"curl -H @headers.txt https://x.io",
       "GET",
       "https://x.io",
       {},
       {},
       "none:",
       {"FILE_REFERENCE -H"}},
      {"curl -G --json '{\"q\":1}' -I https://x.io",
       "HEAD",
       "https://x.io",
       {row("{\"q\":1}", "")},
       {json, acceptJson},
       "none:",
       {}},
  };
  // Flattens the body to one string so that the table needs a single column for all body types. A
  // binary body is expected with an empty path, since the uploaded file appears only in the
  // warning, and a request without a body gives "none:".
  const auto bodyText = [](const ParsedCurlRequest& r) {
    std::string text = r.bodyType + ":";
    if (r.bodyType == "json") return text + r.body.json;
    if (r.bodyType == "raw") return text + r.body.raw;
    if (r.bodyType == "binary") return text + r.body.binaryPath;
    std::vector<std::string> pairs;
    for (const KeyValueRow& row : r.body.urlencoded)
      pairs.push_back(row.key + "=" + row.valueText());
    for (const auto& row : r.body.formData) pairs.push_back(row.key + "=" + row.value);
    for (std::size_t i = 0; i < pairs.size(); ++i) text += (i > 0 ? "&" : "") + pairs[i];
    return text;
  };
  for (const Case& c : cases) {
    auto parsed = parseCurlCommand(c.command, 1);
    // The error is read only after the assert has shown there is one, and `continue` keeps the
    // checks below from touching a request that doesn't exist.
    if (c.method.empty()) {
      ASSERT_FALSE(parsed.ok()) << c.command;
      EXPECT_EQ(parsed.error().code, c.warnings.at(0)) << c.command;
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << c.command << ": " << parsed.message();
    EXPECT_EQ(parsed->method, c.method) << c.command;
    EXPECT_EQ(parsed->url, c.url) << c.command;
    EXPECT_EQ(parsed->params, c.params) << c.command;
    EXPECT_EQ(parsed->headers, c.headers) << c.command;
    EXPECT_EQ(bodyText(*parsed), c.body) << c.command;
    std::vector<std::string> warnings;
    for (const CurlIssue& found : parsed->warnings) {
      // Issues of lower severity are left out of the comparison: the proxy case has `-u a:b`,
      // whose info note is missing from its expected list.
      if (found.severity == CurlSeverity::Warning) {
        warnings.push_back(found.code + " " + found.trigger.value_or(""));
      }
    }
    EXPECT_EQ(warnings, c.warnings) << c.command;
    // The trigger compared above is a separate field, so a message that leaves it out would
    // otherwise pass unnoticed.
    for (const CurlIssue& found : parsed->warnings) {
      if (found.code == "UNSUPPORTED_FLAG" || found.code == "IGNORED_FLAG" ||
          found.code == "UNKNOWN_FLAG" || found.code == "FILE_REFERENCE") {
        // The message names what was left out, not only the trigger field.
        EXPECT_NE(found.message.find(found.trigger.value_or("?")), std::string::npos)
            << found.message;
      }
    }
  }
}

TEST(CurlParse, Issues) {
  struct Case {
    std::string command;
    std::string code;
    std::string message;  // empty: the command succeeds with the code among its warnings
  };
  // A shell expansion stops the command, and the message quotes just the offending part: `$(id)x`
  // is reported as "$(id)". The same dollar sign in single quotes is literal, so that case expects
  // success with no code to look for. A file after -d is an error, but after --data-urlencode it
  // is a warning. A document given as the URL is sorted by its keys: `openapi` points to one
  // format, `info` with `item` to another, and anything else gets the general hint.
  const std::vector<Case> cases = {
      {"curl", "EMPTY_COMMAND", "Empty curl command"},
      {"curl -H 'A: b'", "NO_URL", "No URL found in curl command."},
      {"curl https://x.io -H", "MISSING_VALUE", "Flag \"-H\" requires a value."},
      {"curl https://x.io -H $TOKEN", "SHELL_EXPANSION",
       "Shell variable reference is not supported: \"$TOKEN\". Use literal values instead."},
      {"curl https://x.io -d $(id)x", "SHELL_EXPANSION",
       "Shell command substitution $() is not supported: \"$(id)\". Use literal values instead."},
      {"curl https://x.io -d a`id`", "SHELL_EXPANSION",
       "Shell backtick substitution is not supported: \"`id`\". Use literal values instead."},
      {"curl https://x.io -d x${HOME}", "SHELL_EXPANSION",
       "Shell variable expansion ${} is not supported: \"${HOME}\". Use literal values instead."},
      {"curl https://x.io -d @body.json", "FILE_REFERENCE",
       "File reference \"@body.json\" in -d is not supported. Paste the file contents directly."},
      {"curl '{\"openapi\":\"3.0.0\"}'", "INVALID_URL",
       "Invalid URL in curl command: the argument is not a valid URL. It looks like an OpenAPI "
       "specification — try switching to the OpenAPI import format."},
      {"curl --url '{\"info\":{},\"item\":[]}'", "INVALID_URL",
       "Invalid URL in curl command: the argument is not a valid URL. It looks like a Postman "
       "collection — try switching to the Postman import format."},
      {"curl --url '[1]'", "INVALID_URL",
       "Invalid URL in curl command: the argument is not a valid URL. The URL appears to be a "
       "JSON/YAML document, not a web address."},
      {"curl https://x.io -H 'X: $TOKEN'", "", ""},
      {"curl https://x.io -L", "IGNORED_FLAG", ""},
      {"curl https://x.io -X FOO", "UNKNOWN_METHOD", ""},
      {"curl https://x.io -H ':bad'", "INVALID_HEADER", ""},
      {"curl https://x.io -H 'nocolon'", "INVALID_HEADER", ""},
      {"curl https://x.io --data-urlencode @f", "FILE_REFERENCE", ""},
      {"curl https://x.io -d a=1 -F b=2", "MIXED_BODY_TYPES", ""},
  };
  for (const Case& c : cases) {
    auto parsed = parseCurlCommand(c.command, 1);
    if (c.message.empty()) {
      ASSERT_TRUE(parsed.ok()) << c.command << ": " << parsed.message();
      // With both code and message empty, a successful parse is all that is asked.
      if (!c.code.empty()) {
        EXPECT_TRUE(hasIssue(parsed->warnings, c.code)) << c.command;
      }
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << c.command;
    EXPECT_EQ(parsed.error().code, c.code) << c.command;
    EXPECT_EQ(parsed.message(), c.message) << c.command;
  }
}

TEST(CurlParse, HeadersAndAuthentication) {
  // Header name and scheme are matched without regard to case. The bearer token moves into `auth`
  // and leaves no row, the value of X-A loses its outer blanks, and -A, -e and -b turn into
  // ordinary header rows in the order given.
  auto parsed = parseOne(
      "curl https://x.io -H 'authorization: bearer abc' -H 'X-A:  1 ' -A agent -e ref -b 'a=1; "
      "b=2'");
  EXPECT_EQ(parsed.auth.type, "bearer");
  EXPECT_EQ(parsed.auth.bearerToken, "abc");
  EXPECT_EQ(parsed.headers,
            (std::vector<KeyValueRow>{row("X-A", "1"), row("User-Agent", "agent"),
                                      row("Referer", "ref"), row("Cookie", "a=1; b=2")}));

  // The later of the two wins, so -u replaces the bearer token. The user name ends at the first
  // colon: me:pa:ss gives "me" and "pa:ss".
  parsed = parseOne("curl https://x.io -H 'Authorization: Bearer t' -u 'me:pa:ss'");
  EXPECT_EQ(parsed.auth.type, "basic");
  ASSERT_TRUE(parsed.auth.basicAuth);
  EXPECT_EQ(parsed.auth.basicAuth->username, "me");
  EXPECT_EQ(parsed.auth.basicAuth->password, "pa:ss");
  EXPECT_TRUE(parsed.headers.empty());
  ASSERT_EQ(parsed.warnings.size(), 1U);
  EXPECT_EQ(parsed.warnings[0].severity, CurlSeverity::Info);
  EXPECT_EQ(parsed.warnings[0].message, "Converted -u to Basic auth.");

  // Without a colon the password is empty; curl would ask for it at this point.
  parsed = parseOne("curl https://x.io -u me");
  EXPECT_EQ(parsed.auth.basicAuth->password, "");

  // The order is reversed here, so the header wins over -u. Its token is kept in encoded form
  // instead of being split into a user name and password.
  parsed = parseOne("curl https://x.io -u a:b -H 'Authorization: BASIC dG9r'");
  EXPECT_EQ(parsed.auth.type, "basic");
  EXPECT_EQ(parsed.auth.basicAuthMode, "encoded");
  EXPECT_EQ(parsed.auth.basicAuthToken, "dG9r");

  // Other schemes stay rows; an Authorization row is dropped when authentication comes later.
  parsed = parseOne("curl https://x.io -H 'Authorization: Digest x'");
  EXPECT_EQ(parsed.headers, (std::vector<KeyValueRow>{row("Authorization", "Digest x")}));
  parsed = parseOne("curl https://x.io -H 'Authorization: Digest x' --oauth2-bearer tok");
  EXPECT_TRUE(parsed.headers.empty());
  EXPECT_EQ(parsed.auth.bearerToken, "tok");
}

TEST(CurlParse, Bodies) {
  // Content without a name, written as `=x y` or `plain`, becomes the key of a row with an empty
  // value. A file's contents are not part of the command, so its row keeps the key, stays empty
  // and adds a warning.
  auto parsed = parseOne(
      "curl https://x.io --data-urlencode 'q=a b&c' --data-urlencode '=x y' --data-urlencode plain "
      "--data-urlencode 'k@file.txt' --data-urlencode 'n=@f2'");
  EXPECT_EQ(parsed.bodyType, "x-www-form-urlencoded");
  EXPECT_EQ(parsed.body.urlencoded,
            (std::vector<KeyValueRow>{row("q", "a b&c"), row("x y", ""), row("plain", ""),
                                      row("k", ""), row("n", "")}));
  ASSERT_EQ(parsed.warnings.size(), 2U);
  EXPECT_EQ(parsed.warnings[0].message,
            "File reference \"file.txt\" for key \"k\" cannot be read. Replace with actual value.");
  EXPECT_EQ(parsed.warnings[1].message,
            "File reference \"f2\" for key \"n\" cannot be read. Replace with actual value.");

  // A file part keeps its name but has an empty value, as the file is not read. The name is the
  // last part of the path, with "/" and "\" both taken as separators, unless `filename=` gives
  // another: @x becomes y.bin. A part without "=" is a value with an empty key.
  parsed = parseOne(
      "curl https://x.io -F 'file=@/tmp/a.png;type=image/png' -F 'b=@c:\\d\\e.txt' "
      "-F 'note=hi;type=text/plain' -F plain -F 'f=@x;filename=y.bin'");
  EXPECT_EQ(parsed.method, "POST");
  ASSERT_EQ(parsed.bodyType, "form-data");
  const auto& rows = parsed.body.formData;
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[0].key, "file");
  EXPECT_EQ(rows[0].type, "file");
  EXPECT_EQ(rows[0].value, "");
  EXPECT_EQ(rows[0].fileName, "a.png");
  EXPECT_EQ(rows[0].contentType, "image/png");
  EXPECT_EQ(rows[1].fileName, "e.txt");
  EXPECT_EQ(rows[2].value, "hi");
  EXPECT_EQ(rows[2].contentType, "text/plain");
  EXPECT_EQ(rows[3].key, "");
  EXPECT_EQ(rows[3].value, "plain");
  EXPECT_EQ(rows[4].fileName, "y.bin");
  // Three of the parts are files, yet the placeholder warning is given once for the command.
  EXPECT_EQ(std::count_if(parsed.warnings.begin(), parsed.warnings.end(),
                          [](const CurlIssue& i) { return i.code == "FORM_FILE_PLACEHOLDER"; }),
            1);

  // -G takes the data into the query and drops form parts silently.
  parsed = parseOne("curl -G https://x.io -d 'a=1' -F 'b=2'");
  EXPECT_EQ(parsed.bodyType, "none");
  EXPECT_EQ(parsed.params, (std::vector<KeyValueRow>{row("a", "1")}));
  EXPECT_TRUE(parsed.warnings.empty());

  // Two data flags join with "&"; bad escapes in form data keep their text.
  parsed = parseOne("curl https://x.io -d a=1 -d 'b=100%'");
  EXPECT_EQ(parsed.body.urlencoded, (std::vector<KeyValueRow>{row("a", "1"), row("b", "100%")}));
}

// The data text is the body the editor sends: never validated, re-indented or re-escaped.
TEST(CurlParse, DataTextIsKeptAsPasted) {
  const struct {
    const char* command;
    const char* bodyType;
    const char* text;
  } cases[] = {
      {R"(curl -X POST http://127.0.0.1/a -H 'Content-Type: application/json' -d '{"x":1}')",
       "json", R"({"x":1})"},
      {"curl http://127.0.0.1/a -H 'content-type: application/json; charset=utf-8' "
       "--data-raw '{ \"x\" :\n  [1.50, \"\\u00e9\"] }'",
       "json", "{ \"x\" :\n  [1.50, \"\\u00e9\"] }"},
      {"curl http://127.0.0.1/a -H 'Content-Type: application/json' -d '{x: 1,}'", "json",
       "{x: 1,}"},
      {R"(curl http://127.0.0.1/a --data-binary '[1,2]')", "json", "[1,2]"},
      {R"(curl http://127.0.0.1/a -H 'Content-Type: text/plain' -d '{"x":1}')", "json",
       R"({"x":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto parsed = parseOne(c.command);
    EXPECT_EQ(parsed.method, "POST");
    ASSERT_EQ(parsed.bodyType, c.bodyType);
    EXPECT_EQ(parsed.body.json, c.text);
  }
}

TEST(CurlParse, Naming) {
  struct Case {
    std::string command;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"curl https://api.x.io/users/42", "GET /users/42"},
      {"curl https://api.x.io/v1/users/42/", "GET /users/42"},
      {"curl -X DELETE https://api.x.io/items", "DELETE /items"},
      {"curl https://API.x.io:8443?x=1", "GET api.x.io"},
      {"curl localhost:3000/api", "GET /api"},
      {"curl --url 'http://'", "cURL Request 1"},
      {"curl httpbin.org/get", "cURL Request 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseOne(c.command).name, c.name) << c.command;
}

TEST(CurlInput, CountsErrorsAndWarnings) {
  const std::string text =
      "curl https://a.io -L\n\ncurl -H x\n# again\ncurl https://b.io -u a:b\ncurl https://c.io";
  const CurlImportResult result = parseCurlInput(text);
  // Four commands were found, three imported and one failed. The final 2 counts the info issue of
  // -u along with the -L warning, so it is larger than the size of result.warnings.
  EXPECT_EQ(result.stats, (CurlImportStats{4, 3, 1, 2}));
  ASSERT_EQ(result.errors.size(), 1U);
  EXPECT_EQ(result.errors[0].code, "NO_URL");
  // The number counts commands, not lines of the text: `curl -H x` stands on the third line but is
  // the second command.
  EXPECT_EQ(result.errors[0].line, 2);
  ASSERT_EQ(result.warnings.size(), 1U);  // the info issue of -u stays on its request
  EXPECT_EQ(result.warnings[0].code, "IGNORED_FLAG");
  EXPECT_EQ(result.warnings[0].line, 1);
  // Ids have to differ within one import, or the requests could not be told apart.
  EXPECT_NE(result.requests[0].id, result.requests[1].id);

  // The first command would parse on its own, but the bad one after it makes the whole conversion
  // fail with its message.
  auto spec = curlToRequestSpec(text);
  ASSERT_FALSE(spec.ok());
  EXPECT_EQ(spec.message(), "No URL found in curl command.");

  // Input without a command is counted as one entry that failed, so a paste that gives nothing
  // still reports an error.
  const CurlImportResult none = parseCurlInput("hello");
  EXPECT_EQ(none.stats, (CurlImportStats{1, 0, 1, 0}));
  EXPECT_EQ(none.errors.at(0).message, "No curl commands found in input.");
}

TEST(CurlInput, RequestSpecAndSavedRequest) {
  // The query leaves the URL and lives in `params`, so the URL is expected without it; keeping
  // both would state the same parameter twice.
  auto spec = curlToRequestSpec("curl -X POST 'https://x.io/a?b=1' -d '[1]'");
  ASSERT_TRUE(spec.ok());
  EXPECT_EQ(spec->method, "POST");
  EXPECT_EQ(spec->url, "https://x.io/a");
  EXPECT_EQ(spec->bodyType, "json");
  EXPECT_EQ(spec->body.json, "[1]");
  EXPECT_TRUE(spec->pathParams.empty());
  EXPECT_FALSE(spec->id.empty());

  const auto parsed = parseOne("curl https://x.io/a");
  // The saved entry gets an id of its own, while the request inside it keeps the id from parsing.
  // Code that looks up one by the other's id would find nothing.
  const model::SavedRequest saved = toSavedRequest(parsed);
  EXPECT_NE(saved.id, parsed.id);
  EXPECT_EQ(saved.request.id, parsed.id);
  EXPECT_EQ(saved.name, "GET /a");
}

// Commands as browsers' "Copy as cURL" writes them.
TEST(CurlInput, BrowserCopies) {
  // The single quotes keep $5 literal here, and the apostrophe in the note is written as '\''.
  const std::string bash =
      "curl 'https://shop.example.com/api/cart?lang=en' \\\n"
      "  -H 'accept: application/json, text/plain, */*' \\\n"
      "  -H 'accept-language: en-GB,en;q=0.9' \\\n"
      "  -H 'content-type: application/json' \\\n"
      "  -H 'cookie: session=abc%3D; theme=dark' \\\n"
      "  -H 'user-agent: Mozilla/5.0 (X11; Linux x86_64)' \\\n"
      "  --data-raw '{\"sku\":\"A-1\",\"note\":\"it'\\''s $5\"}' \\\n"
      "  --compressed";
  // The same request for cmd, where carets escape the special characters: ^\^" stands for an
  // escaped quote inside the argument, and %% for one percent sign.
  const std::string cmd =
      "curl ^\"https://shop.example.com/api/cart?lang=en^\" ^\n"
      "  -H ^\"accept: application/json, text/plain, */*^\" ^\n"
      "  -H ^\"accept-language: en-GB,en;q=0.9^\" ^\n"
      "  -H ^\"content-type: application/json^\" ^\n"
      "  -H ^\"cookie: session=abc%%3D; theme=dark^\" ^\n"
      "  -H ^\"user-agent: Mozilla/5.0 (X11; Linux x86_64)^\" ^\n"
      "  --data-raw ^\"^{^\\^\"sku^\\^\":^\\^\"A-1^\\^\",^\\^\"note^\\^\":^\\^\"it's $5^\\^\"^}^\" "
      "^\n"
      "  --compressed";
  for (const std::string& text : {bash, cmd}) {
    // No shell is passed, so the parser has to tell the two dialects apart from the text itself.
    const CurlImportResult result = parseCurlInput(text);
    ASSERT_EQ(result.requests.size(), 1U) << text;
    const ParsedCurlRequest& r = result.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://shop.example.com/api/cart");
    EXPECT_EQ(r.params, (std::vector<KeyValueRow>{row("lang", "en")}));
    EXPECT_EQ(r.name, "POST /api/cart");
    ASSERT_EQ(r.headers.size(), 5U);
    // A cookie value is not decoded: %3D stays as it is, and the doubled percent sign of the cmd
    // copy has become a single one.
    EXPECT_EQ(r.headers[3], row("cookie", "session=abc%3D; theme=dark"));
    EXPECT_EQ(r.bodyType, "json");
    EXPECT_EQ(r.body.json, R"({"sku":"A-1","note":"it's $5"})");
    ASSERT_EQ(result.warnings.size(), 1U);
    EXPECT_EQ(result.warnings[0].message,
              "Flag \"--compressed\" is ignored (not applicable to API client).");
  }
}

}  // namespace
}  // namespace vorlent::io

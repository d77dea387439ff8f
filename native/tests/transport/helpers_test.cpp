// Query, content and header helpers: the edge cases that break them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "transport/content.h"
#include "transport/query.h"
#include "transport/reply.h"
#include "transport/request_headers.h"
#include "transport/response_headers.h"

namespace vorlent::transport {
namespace {

// A value of nullopt is a key without an equals sign, which is not the same as a key with an empty
// value.
model::KeyValueRow row(std::string key, std::optional<std::string> value, bool enabled = true) {
  model::KeyValueRow result;
  result.key = std::move(key);
  result.value = std::move(value);
  result.enabled = enabled;
  return result;
}

TEST(QueryString, BuildEncodesEverythingButTheUnreservedSet) {
  // A space becomes %20 rather than a plus, and é becomes its two UTF-8 bytes, %C3%A9. The row
  // without a value is written as a bare key, while the blank key and the disabled row are left
  // out.
  EXPECT_EQ(
      buildQueryString({row("q", "a b&c=d/é"), row("flag", std::nullopt), row("keep", "-_.!~*'()"),
                        row("  ", "blank key"), row("off", "x", false)}),
      "q=a%20b%26c%3Dd%2F%C3%A9&flag&keep=-_.!~*'()");
  // With the option set to false, disabled rows are written too.
  EXPECT_EQ(buildQueryString({row("off", "x", false)}, QueryOptions{false}), "off=x");
  EXPECT_EQ(buildQueryString({}), "");
}

TEST(QueryString, AppendPicksTheSeparatorAndKeepsTheFragmentLast) {
  const std::vector<model::KeyValueRow> rows = {row("a", "1")};
  EXPECT_EQ(appendQueryString("https://h/p", rows), "https://h/p?a=1");
  EXPECT_EQ(appendQueryString("https://h/p?x=0", rows), "https://h/p?x=0&a=1");
  EXPECT_EQ(appendQueryString("https://h/p#top", rows), "https://h/p?a=1#top");
  // A question mark behind the # belongs to the fragment, so it does not count as an existing
  // query and the separator is still "?".
  EXPECT_EQ(appendQueryString("https://h/p#a?b", rows), "https://h/p?a=1#a?b");
  // When no row is left to write, the URL must come back unchanged, without a dangling "?".
  EXPECT_EQ(appendQueryString("https://h/p", {row("", "1")}), "https://h/p");
}

TEST(QueryString, ParseDecodesDropsEmptyKeysAndKeepsWhatDoesNotDecode) {
  // A plus reads as a space and only the first "=" splits, so f gets "1=2". The pieces "=x" and
  // "&&" have no key and vanish. %zz is not hex and %E4%BD is a cut-off UTF-8 character, so both
  // values stay as written instead of being lost or half decoded.
  const auto rows = parseQueryString("?a=1&b&=x&c=%E4%BD%A0+x&&d=%zz&e=%E4%BD&f=1=2");
  const std::vector<model::KeyValueRow> expected = {
      row("a", "1"),   row("b", std::nullopt), row("c", "\xE4\xBD\xA0 x"),
      row("d", "%zz"), row("e", "%E4%BD"),     row("f", "1=2"),
  };
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(parseQueryString("").empty());
  EXPECT_TRUE(parseQueryString("?").empty());
}

TEST(QueryString, RoundTripsThroughBuildAndParse) {
  // The plus and the percent sign must be encoded on the way out, or parsing would read the first
  // as a space. The rows are enabled and have keys, since building drops others and they could not
  // come back.
  const std::vector<model::KeyValueRow> rows = {row("a b", "c+d"), row("ü", "%"),
                                                row("f", std::nullopt)};
  EXPECT_EQ(parseQueryString(buildQueryString(rows)), rows);
}

TEST(UrlParts, CutAtTheFirstMarker) {
  struct Case {
    std::string url;
    std::string withoutQuery;
    std::string query;
  };
  const std::vector<Case> cases = {
      {"https://h/p", "https://h/p", ""},
      {"https://h/p?a=1#f", "https://h/p", "a=1"},
      {"https://h/p#f?x", "https://h/p#f", "x"},
      {"https://h/p?a?b#c#d", "https://h/p", "a?b"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stripQuery(c.url), c.withoutQuery) << c.url;
    EXPECT_EQ(queryPart(c.url), c.query) << c.url;
  }
}

TEST(ContentType, BinaryOrText) {
  struct Case {
    std::string type;
    bool binary;
  };
  // Case, surrounding spaces and parameters after the semicolon do not matter. Text is the
  // fallback, so an empty or unknown type counts as text. The ending can outweigh the main type:
  // image/svg+xml is text although image/png is binary.
  const std::vector<Case> cases = {
      {"", false},
      {"text/html; charset=utf-8", false},
      {" Application/JSON ", false},
      {"application/problem+json", false},
      {"application/xml", false},
      {"image/svg+xml", false},
      {"application/javascript", false},
      {"application/x-www-form-urlencoded", false},
      {"application/csv", false},
      {"application/yaml", false},
      {"application/x-yaml", false},
      {"application/vnd.foo+yaml", false},
      {"multipart/form-data", false},
      {"something", false},
      {"image/png", true},
      {"audio/mpeg", true},
      {"video/mp4", true},
      {"font/woff2", true},
      {"application/pdf", true},
      {"application/octet-stream", true},
      {"application/vnd.ms-excel", true},
      {"APPLICATION/ZIP;name=x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isBinaryContentType(c.type), c.binary) << c.type;
}

TEST(ContentDisposition, ExtendedNameFirstThenPlainName) {
  struct Case {
    std::string header;
    std::optional<std::string> name;
  };
  // The extended form wins over the plain one, but only if it can be decoded: %FF is not valid
  // UTF-8 and %zz is not hex, so both fall back to the plain name. A charset other than UTF-8
  // gives no name here. The parameter name must match in full, so xfilename does not count, and an
  // empty name is the same as none.
  const std::vector<Case> cases = {
      {"attachment; filename=\"r.csv\"", "r.csv"},
      {"attachment; filename=r.csv", "r.csv"},
      {"attachment; filename='r.csv'", "r.csv"},
      {"attachment; FILENAME = \" spaced.txt \"", "spaced.txt"},
      {"attachment; filename=a.txt; size=3", "a.txt"},
      {"attachment; filename*=UTF-8''%E2%82%AC%20rates.txt", "\xE2\x82\xAC rates.txt"},
      {"attachment; filename*=utf-8''x.bin; filename=\"fallback.bin\"", "x.bin"},
      {"attachment; filename*=UTF-8''%FF.bin; filename=\"fallback.bin\"", "fallback.bin"},
      {"attachment; filename*=UTF-8''%zz; filename=fallback.bin", "fallback.bin"},
      {"attachment; filename*=ISO-8859-1''x.bin", std::nullopt},
      {"attachment; xfilename=no.txt", std::nullopt},
      {"attachment; filename=", std::nullopt},
      {"inline", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fileNameFromDisposition(c.header), c.name) << c.header;
}

TEST(Base64, StandardAlphabetWithPadding) {
  EXPECT_EQ(bytesToBase64(""), "");
  // One leftover byte is padded with two signs, two bytes with one.
  EXPECT_EQ(bytesToBase64("f"), "Zg==");
  EXPECT_EQ(bytesToBase64("fo"), "Zm8=");
  // Chosen to reach the two special characters: the bits of FB FF split into 62, 63 and 60, which
  // are "+", "/" and "8".
  EXPECT_EQ(bytesToBase64(std::string("\xFB\xFF", 2)), "+/8=");
}

TEST(BodyText, DecodesLikeABrowser) {
  EXPECT_EQ(decodeBodyText("plain"), "plain");
  // A leading UTF-8 byte order mark is dropped, so that a JSON body starts with its brace.
  EXPECT_EQ(decodeBodyText("\xEF\xBB\xBF{}"), "{}");
  // The literals are split because the letter b is a hex digit and would otherwise join the escape
  // before it.
  EXPECT_EQ(decodeBodyText("a\xFF"
                           "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(decodeBodyText("\xE2\x82"), "\xEF\xBF\xBD");  // one broken sequence, one U+FFFD
  // The length is passed explicitly, since a C string would end at the zero byte, which must
  // survive decoding.
  EXPECT_EQ(decodeBodyText(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(HeaderText, NonUtf8ValuesReadAsLatin1) {
  EXPECT_EQ(headerText("caf\xC3\xA9"), "caf\xC3\xA9");
  // E9 alone is not valid UTF-8, so it is read as Latin-1 é and rewritten as C3 A9. The line above
  // is valid already and must not be converted twice.
  EXPECT_EQ(headerText("caf\xE9"), "caf\xC3\xA9");
}

TEST(ResponseHeaders, InterimBlocksSkippedFinalBlockCollected) {
  HeaderCollector collector;
  // The block of the 100 status is thrown away, including X-Interim. An indented line continues
  // the header before it, joined by one space. Names are lowercased, values trimmed, and repeats
  // stay separate lines, which matters for cookies. A line without a colon is skipped, and what
  // follows the final empty line is ignored.
  const std::vector<std::string> lines = {
      "HTTP/1.1 100 Continue\r\n",
      "X-Interim: 1\r\n",
      "\r\n",
      "HTTP/1.1 200 OK\r\n",
      "Content-Type:  text/plain \r\n",
      "X-Folded: first\r\n",
      "  second\r\n",
      "Set-Cookie: a=1\r\n",
      "set-cookie: b=2\r\n",
      "Broken line\r\n",
      "\r\n",
      "X-Trailer: ignored\r\n",
  };
  bool completed = false;
  // The result is gathered with |= because a line still follows the end of the headers; a plain
  // assignment would keep just the answer to that last line.
  for (const std::string& line : lines) completed |= collector.feed(line);
  EXPECT_TRUE(completed);
  EXPECT_EQ(collector.status(), 200);
  const HeaderLines expected = {{"content-type", "text/plain"},
                                {"x-folded", "first second"},
                                {"set-cookie", "a=1"},
                                {"set-cookie", "b=2"}};
  EXPECT_EQ(collector.lines(), expected);
}

TEST(ResponseHeaders, RepeatsBecomeListsAndShellHeadersAreDropped) {
  // A repeated name becomes one list holding its values in order, even when other headers stand
  // between them, while a single one stays plain text. The two policy headers, the token header
  // and the link pointing at the vorlent scheme, written here in capitals, must not reach the
  // result.
  const HeaderLines lines = {{"x-multi", "one"},
                             {"content-security-policy", "default-src 'none'"},
                             {"content-security-policy-report-only", "x"},
                             {"x-vorlent-token", "t"},
                             {"link", "<VORLENT://app/x>; rel=preload"},
                             {"x-multi", "two"},
                             {"x-single", "s"},
                             {"x-multi", "three"}};
  const model::ResponseHeaders headers = toResponseHeaders(lines, HeaderFilter{});
  const model::ResponseHeaders expected = {
      {"x-multi", std::vector<std::string>{"one", "two", "three"}}, {"x-single", std::string("s")}};
  EXPECT_EQ(headers, expected);
}

OptionRow header(std::string key, std::optional<std::string> value) {
  return OptionRow{std::move(key), std::move(value)};
}

TEST(RequestHeaders, PreparedAsTheWireExpects) {
  // Origin, referer, Sec-Fetch-Mode, Content-Length and rows with an empty or null value are left
  // out. An Authorization value that repeats its own header name loses that prefix. Cookie rows
  // merge with "; " whatever their spelling, while X-Dup keeps its first place but takes its last
  // value, and x-dup counts as a separate header. The default User-Agent comes last.
  const auto headers = prepareRequestHeaders({
      header("Accept", "application/json"),
      header("Origin", "https://evil.example"),
      header("referer", "https://x"),
      header("Sec-Fetch-Mode", "cors"),
      header("X-Empty", ""),
      header("X-Null", std::nullopt),
      header("Authorization", "Authorization: Bearer abc "),
      header("Cookie", "a=1"),
      header("X-Dup", "first"),
      header("cookie", "b=2"),
      header("X-Dup", "second"),
      header("x-dup", "other spelling"),
      header("Content-Length", "99"),
  });
  ASSERT_TRUE(headers.ok()) << headers.message();
  const RequestHeaders expected = {
      {"Accept", "application/json"}, {"Authorization", "Bearer abc"},
      {"Cookie", "a=1; b=2"},         {"X-Dup", "second"},
      {"x-dup", "other spelling"},    {"User-Agent", "Vorlent/1.0"},
  };
  EXPECT_EQ(*headers, expected);
}

TEST(RequestHeaders, GivenUserAgentIsKeptInAnySpelling) {
  // The check for a given user agent has to ignore case, or the default would be sent as a second
  // one.
  const auto headers = prepareRequestHeaders({header("USER-AGENT", "mine/2")});
  ASSERT_TRUE(headers.ok());
  EXPECT_EQ(*headers, (RequestHeaders{{"USER-AGENT", "mine/2"}}));
}

TEST(RequestHeaders, LinesThatCouldSmuggleHeadersFailTheSend) {
  struct Case {
    OptionRow row;
    std::string error;
  };
  // A line break in a name or value would start a new header line on the wire, so the whole send
  // fails instead of the row being dropped. A zero byte is refused with the same message. Its
  // literal is split because \02 would read as one octal escape, and its length is given so the
  // zero byte is not taken as the end.
  const std::vector<Case> cases = {
      {header("X-A\r\nX-B", "1"), "Invalid header name: newline characters are not allowed"},
      {header("X-A", "1\r\nX-B: 2"),
       "Invalid header value for \"X-A\": newline characters are not allowed"},
      {header("X-A", std::string("1\0"
                                 "2",
                                 3)),
       "Invalid header value for \"X-A\": newline characters are not allowed"},
      {header("X A", "1"), "Invalid header name: \"X A\""},
      {header("X:A", "1"), "Invalid header name: \"X:A\""},
  };
  for (const Case& c : cases) {
    const auto headers = prepareRequestHeaders({c.row});
    ASSERT_FALSE(headers.ok()) << c.row.key;
    EXPECT_EQ(headers.message(), c.error);
  }
}

TEST(Replies, HintsFollowTheErrorText) {
  struct Case {
    std::string error;
    std::optional<std::string> hint;
  };
  // The hint is chosen from words in the error text, so rewording an error elsewhere can lose its
  // hint. A cancelled request gets none.
  const std::vector<Case> cases = {
      {"NetworkError: Failed to connect",
       "Network error: Check your internet connection or if the server is reachable."},
      {"SSL certificate problem: self-signed certificate",
       "SSL/TLS error: The server may have an invalid or expired certificate."},
      {"Timeout: Connection timed out", "Request timed out: The server took too long to respond."},
      {"Could not resolve host: x.invalid",
       "DNS error: Could not resolve the hostname. Check the URL."},
      {"Request cancelled", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hintFor(c.error), c.hint) << c.error;
}

TEST(Replies, ErrorReplyShape) {
  // The size counts the repaired error text, not the JSON around it: 4 bytes for "Bad " and 3 for
  // U+FFFD, then 7 for " thing " and 3 for the euro sign, 17 in total. Status 0 stands for having
  // no HTTP status.
  const model::ResponseRecord reply = errorReply("Bad \xFF thing \xE2\x82\xAC", 12);
  EXPECT_EQ(reply.body, "{\"error\":\"Bad \xEF\xBF\xBD thing \xE2\x82\xAC\"}");
  EXPECT_EQ(reply.metadata.status, 0);
  EXPECT_EQ(reply.metadata.timeMs, 12);
  EXPECT_EQ(reply.metadata.sizeBytes, 17);  // the stray byte counts as U+FFFD
  const model::ResponseHeaders json = {{"content-type", std::string("application/json")}};
  EXPECT_EQ(reply.metadata.headers, json);
  EXPECT_FALSE(reply.metadata.isBinary.has_value());

  // The message quotes the first argument, the limit of 1000, and not the second. Unlike
  // errorReply, the size is 0 although there is a body.
  const model::ResponseRecord timedOut = timeoutReply(1000, 1003);
  EXPECT_EQ(timedOut.body,
            "{\"error\":\"Request timed out after 1000ms\",\"hint\":\"The server took too long to "
            "respond. Try increasing the timeout in request settings.\"}");
  EXPECT_EQ(timedOut.metadata.sizeBytes, 0);
}

TEST(Replies, TruncatedReasonWording) {
  // A megabyte here is 1024 * 1024 bytes: 25,000,000 / 1,048,576 is 23.84, shown as 23.8. The flag
  // selects both the limit and the wording.
  EXPECT_EQ(truncatedReason(25'000'000, false),
            "Response too large (23.8 MB). Maximum allowed: 20 MB for text responses.");
  EXPECT_EQ(truncatedReason(60LL * 1024 * 1024, true),
            "Response too large (60.0 MB). Maximum allowed: 50 MB for binary responses.");
}

}  // namespace
}  // namespace vorlent::transport

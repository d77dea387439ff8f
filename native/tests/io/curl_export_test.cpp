/*
 * Checks the command text the exporter writes for a request and that the importer reads it back
 * unchanged. Request specs are built by small helpers, run through buildCurlCommand and compared
 * with literal strings, so even a moved flag or an extra space fails. Further tests cover quoting
 * per shell, JSON compaction, script files and the masked preview. The round trip at the end sends
 * one awkward request out and back for three shells, in one-line and multi-line layout.
 */
#include "io/curl_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/curl_import.h"

namespace vorlent::io {
namespace {

using model::KeyValueRow;

// A row may have no value at all: std::nullopt comes out as a bare `flag` in the query but as `e=`
// in a urlencoded body.
KeyValueRow row(std::string key, std::optional<std::string> value, bool enabled = true) {
  KeyValueRow out;
  out.key = std::move(key);
  out.value = std::move(value);
  out.enabled = enabled;
  return out;
}

model::RequestSpec request(std::string method, std::string url) {
  model::RequestSpec spec;
  spec.method = std::move(method);
  spec.url = std::move(url);
  return spec;
}

// EXPECT_TRUE records a failure without stopping the test, so a failed build must not be
// dereferenced; the empty string returned instead makes the caller's comparison fail too.
std::string unixLine(const model::RequestSpec& spec) {
  auto built = buildCurlCommand(spec, {false, CurlShell::Unix});
  EXPECT_TRUE(built.ok());
  return built.ok() ? *built : std::string();
}

TEST(CurlExport, EmptyUrlFails) {
  auto built = buildCurlCommand(request("GET", "  "), {false, CurlShell::Unix});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.message(), "URL is required for generating cURL command");
}

TEST(CurlExport, Commands) {
  // The same JSON body is tried under two methods: GET drops it together with its Content-Type,
  // DELETE sends both.
  model::RequestSpec getJson = request("GET", "https://x.io");
  getJson.bodyType = "json";
  getJson.body.json = R"({ "a": 1 })";
  model::RequestSpec deleteJson = getJson;
  deleteJson.method = "DELETE";
  // The CR LF pair must become the two characters backslash and n, so that the command stays on
  // one line.
  model::RequestSpec raw = request("POST", "https://x.io");
  raw.bodyType = "raw";
  raw.body.raw = "one\r\ntwo";
  // A single quote can't be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: it's becomes 'it'\''s'. The row with a blank key and the
  // disabled row must leave no trace.
  model::RequestSpec quoteHeader = request("GET", "https://x.io");
  quoteHeader.headers = {row("X", "it's"), row(" ", "blank key"), row("Off", "x", false)};
  model::RequestSpec twoAuth = request("GET", "https://x.io");
  twoAuth.headers = {row("Authorization", "Token row")};
  twoAuth.auth.type = "bearer";
  twoAuth.auth.bearerToken = "tok";
  // The URL already has a query, so additions join with "&" rather than "?": `b c` and `d&e`
  // become b%20c=d%26e, the row without a value stays bare, the disabled one is skipped and the
  // API key comes last.
  model::RequestSpec queryKey = request("GET", "https://x.io/a?a=1");
  queryKey.params = {row("b c", "d&e"), row("flag", std::nullopt), row("off", "1", false)};
  queryKey.auth.type = "apikey";
  queryKey.auth.apiKey = model::ApiKeyAuth{"k", "v", "query", {}};
  model::RequestSpec emptyBasic = request("GET", "https://x.io");
  emptyBasic.auth.type = "basic";
  emptyBasic.auth.basicAuth = model::BasicAuth{};
  model::RequestSpec form = request("POST", "https://x.io");
  form.bodyType = "form-data";
  form.body.formData = {{"a", "1", true, "text", {}, {}, {}},
                        {"f", "/tmp/x.png", true, "file", {}, {}, {}}};
  // The oddly cased content-TYPE row goes out as written, and no second Content-Type may join it.
  model::RequestSpec urlencoded = request("PUT", "https://x.io");
  urlencoded.bodyType = "x-www-form-urlencoded";
  urlencoded.body.urlencoded = {row("a b", "c=d"), row("e", std::nullopt)};
  urlencoded.headers = {row("content-TYPE", "text/x")};
  // HEAD is written as --head because -X HEAD changes just the method word, and curl would then
  // wait for a body that never comes.
  model::RequestSpec head = request("HEAD", "https://x.io/h");
  head.headers = {row("If-None-Match", "\"v1\"")};
  // Postman files keep the query both in the URL and as rows, the rows' values as written in
  // the URL.
  model::RequestSpec postman = request("GET", "{{base}}/a?q=a%20b&flag&x=1&x=1");
  // Rows are matched one for one with the pairs in the URL: both x=1 rows find their own pair, so
  // `new` alone is appended, encoded as c%20d.
  postman.params = {row("q", "a%20b"), row("flag", std::nullopt), row("x", "1"), row("x", "1"),
                    row("new", "c d")};
  // A row may also hold the decoded value: "a b" matches q=a%20b. The URL has one k=1 for two such
  // rows, so the second is appended.
  model::RequestSpec decodedRows = request("GET", "https://x.io/a?q=a%20b&k=1");
  decodedRows.params = {row("q", "a b"), row("k", "1"), row("k", "1"), row("off", "1", false)};
  // apiKeyEnabled lets an API key go along with another auth type; placed in a cookie, it becomes
  // -b.
  model::RequestSpec oauth = request("GET", "https://x.io");
  oauth.auth.type = "oauth2";
  oauth.auth.oauth2 = model::OAuth2Auth{"at", "", {}};
  oauth.auth.apiKeyEnabled = true;
  oauth.auth.apiKey = model::ApiKeyAuth{"sid", "1", "cookie", {}};

  struct Case {
    model::RequestSpec spec;
    std::string expected;
  };
  // The strings also fix the order of parts: header rows come before the body, a Content-Type
  // added by the exporter comes after it, and --compressed closes the command.
  const std::vector<Case> cases = {
      {getJson, "curl -X GET 'https://x.io' --compressed"},
      {deleteJson,
       "curl -X DELETE 'https://x.io' -d '{\"a\":1}' -H 'Content-Type: application/json' "
       "--compressed"},
      {raw, "curl -X POST 'https://x.io' -d 'one\\ntwo' --compressed"},
      {quoteHeader, "curl -X GET 'https://x.io' -H 'X: it'\\''s' --compressed"},
      {twoAuth,
       "curl -X GET 'https://x.io' -H 'Authorization: Token row' -H 'Authorization: Bearer tok' "
       "--compressed"},
      {queryKey, "curl -X GET 'https://x.io/a?a=1&b%20c=d%26e&flag&k=v' --compressed"},
      {emptyBasic, "curl -X GET 'https://x.io' -u ':' --compressed"},
      {form, "curl -X POST 'https://x.io' -F 'a=1' -F 'f=@/tmp/x.png' --compressed"},
      {urlencoded,
       "curl -X PUT 'https://x.io' -H 'content-TYPE: text/x' -d 'a%20b=c%3Dd&e=' --compressed"},
      {oauth, "curl -X GET 'https://x.io' -H 'Authorization: Bearer at' -b 'sid=1' --compressed"},
      {head, "curl --head 'https://x.io/h' -H 'If-None-Match: \"v1\"' --compressed"},
      {postman, "curl -X GET '{{base}}/a?q=a%20b&flag&x=1&x=1&new=c%20d' --compressed"},
      {decodedRows, "curl -X GET 'https://x.io/a?q=a%20b&k=1&k=1' --compressed"},
  };
  for (const Case& c : cases) EXPECT_EQ(unixLine(c.spec), c.expected);
}

TEST(CurlExport, QuotingAndContinuations) {
  // PowerShell escapes with a backtick inside double quotes, so the dollar sign, the backtick and
  // the quote each get one in front.
  EXPECT_EQ(quoteCurlArgument("$x `y` \"z\"", CurlShell::PowerShell), "\"`$x ``y`` `\"z`\"\"");
  struct Quoted {
    std::string text;
    std::string cmd;
  };
  // cmd's quote state flips at every quote; what falls outside it is caret-escaped, and an odd
  // number of inner quotes ends the argument with a caret-escaped quote.
  const std::vector<Quoted> cmdCases = {
      {"X: say \"hi\"", R"("X: say \"hi\"")"},
      {"a\"b&c 50% ^", R"("a\"b^&c 50%% ^^^")"},
      {"a\"&calc&\"", R"("a\"^&calc^&\"")"},
      {"in & out ^ 100%", R"("in & out ^ 100%%")"},
      {"dir\\", R"("dir\\")"},
  };
  // In `a"b&c 50% ^` the opening quote starts the quoted state and the inner one ends it, so "&"
  // and "^" get carets and the closing quote is written as ^". In `in & out ^ 100%` the state
  // never flips and "&" and "^" stay bare. "%" is doubled in both states. A trailing backslash is
  // doubled, or it would escape the closing quote.
  for (const Quoted& c : cmdCases) {
    EXPECT_EQ(quoteCurlArgument(c.text, CurlShell::Cmd), c.cmd) << c.text;
  }

  model::RequestSpec spec = request("POST", "https://x.io");
  spec.headers = {row("A", "1")};
  struct Case {
    CurlShell shell;
    std::string expected;
  };
  // The Windows forms call curl.exe because plain `curl` is an alias of another command in Windows
  // PowerShell. Their continued lines are not indented, unlike the Unix ones.
  const std::vector<Case> cases = {
      {CurlShell::Unix, "curl -X POST \\\n  'https://x.io' \\\n  -H 'A: 1' \\\n  --compressed"},
      {CurlShell::PowerShell,
       "curl.exe -X POST `\n\"https://x.io\" `\n-H \"A: 1\" `\n--compressed"},
      {CurlShell::Cmd, "curl.exe -X POST ^\n\"https://x.io\" ^\n-H \"A: 1\" ^\n--compressed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(*buildCurlCommand(spec, {true, c.shell}), c.expected);
  }
  // A hint of Windows in either the platform or the user agent is enough, and it selects
  // PowerShell, not Cmd.
  EXPECT_EQ(detectExportShell("Win32", ""), CurlShell::PowerShell);
  EXPECT_EQ(detectExportShell("Linux x86_64", "Mozilla/5.0 (Windows NT 10.0)"),
            CurlShell::PowerShell);
  EXPECT_EQ(detectExportShell("MacIntel", "Mozilla/5.0 (Macintosh)"), CurlShell::Unix);
}

TEST(CurlExport, JsonCompaction) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // Valid JSON loses just the white space between its tokens. Backslash-n pairs written between
  // tokens count as white space too, so the third body compacts like the first. Text that is still
  // no JSON is only tidied: line breaks go with their indentation, while the blank after `"a":`
  // stays, and a run of blanks shrinks to one.
  const std::vector<Case> cases = {
      {"{ \"a\": 1 }", "{\"a\":1}"},
      // Escapes inside valid JSON strings and big numbers stay exactly as written.
      {"{\"t\": \"x\\ny\", \"n\": 12345678901234567890}",
       "{\"t\":\"x\\ny\",\"n\":12345678901234567890}"},
      {"{\\n  \"a\": 1\\n}", "{\"a\":1}"},
      {"{\n  \"a\": 1,\n  bad\n}", "{\"a\": 1,bad}"},
      {"not   json\\t here", "not json here"},
  };
  for (const Case& c : cases) EXPECT_EQ(compactJsonBody(c.body), c.expected) << c.body;
}

TEST(CurlExport, Files) {
  model::Collection collection;
  collection.name = "Shop";
  model::SavedRequest a{"1", "List", request("GET", "https://x.io/a"), {}};
  // The draft without a URL is counted among the script's 3 requests but gets no command. It
  // shares a folder with `b`, which shows that folders are walked and leave no heading of their
  // own.
  model::SavedRequest noUrl{"2", "Draft", request("GET", ""), {}};
  model::SavedRequest b{"3", "Create", request("POST", "https://x.io/b"), {}};
  model::Folder folder{"f", "Folder", std::nullopt, {noUrl, b}, {}};
  collection.items = {a, folder};

  const auto file = exportCollectionToCurl(collection);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->fileName, "Shop_curl.sh");
  EXPECT_EQ(file->contentType, "text/plain");
  EXPECT_EQ(file->contents,
            "#!/bin/bash\n# Shop\n# Exported from Vorlent\n# Total requests: 3\n\n"
            "# List\ncurl -X GET \\\n  'https://x.io/a' \\\n  --compressed\n\n"
            "# Create\ncurl -X POST \\\n  'https://x.io/b' \\\n  --compressed");
  // An empty collection gives no file at all, not a script with just a header.
  EXPECT_FALSE(exportCollectionToCurl(model::Collection{}));

  // A single request is written without the script header, an empty name falls back to "request",
  // and {{base}} stays unresolved.
  const auto one =
      exportRequestToCurl(model::SavedRequest{"1", "", request("GET", "{{base}}/a"), {}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->fileName, "request.sh");
  EXPECT_EQ(one->contents, "curl -X GET \\\n  '{{base}}/a' \\\n  --compressed");
  EXPECT_FALSE(exportRequestToCurl(noUrl));
}

TEST(CurlExport, Preview) {
  RequestPreviewInput input;
  input.request = request("POST", "https://x.io");
  // Masking goes by key and length: `token` shows its first eight characters and then ***, the
  // shorter X-Api-Key value is hidden whole, and `q` is shown as it is.
  input.request.params = {row("token", "abcdefghijkl"), row("q", "1")};
  input.request.headers = {row("X-Api-Key", "short"), row("Accept", "a"), row("Accept", "b")};
  input.request.bodyType = "json";
  input.request.body.json = "{}";
  input.request.auth.type = "basic";
  input.request.auth.basicAuth = model::BasicAuth{"me", "pw", {}};
  input.unresolved = {{"host", "URL"}};
  input.shell = CurlShell::Unix;

  const RequestPreview preview = buildRequestPreview(input);
  EXPECT_EQ(preview.unresolvedLines, std::vector<std::string>{"{{host}} in URL"});
  EXPECT_EQ(preview.environment, "None Selected");
  EXPECT_EQ(preview.url, "https://x.io?token=abcdefghijkl&q=1");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Of two Accept rows the last one wins. The eight visible characters count from the start of the
  // header value, so "Basic bW" is what remains of the encoded me:pw.
  EXPECT_EQ(preview.headers, (Pairs{{"X-Api-Key", "***"},
                                    {"Accept", "b"},
                                    {"Authorization", "Basic bW***"},
                                    {"Content-Type", "application/json"}}));
  EXPECT_EQ(preview.queryParams, (Pairs{{"token", "abcdefgh***"}, {"q", "1"}}));
  EXPECT_EQ(preview.authType, "BASIC");
  EXPECT_EQ(preview.authDetails, (Pairs{{"Input Mode", "Credentials"},
                                        {"Username", "me"},
                                        {"Password", "***"},
                                        {"API Key", "Disabled"}}));
  EXPECT_EQ(preview.body, "{}");
  EXPECT_TRUE(preview.curlCommand.starts_with("curl -X POST"));

  // The JSON text is still set here; the switch to GET is what removes the body from the preview.
  // A missing URL gives placeholder texts instead of an error.
  input.request.url.clear();
  input.request.params.clear();
  input.request.method = "GET";
  const RequestPreview empty = buildRequestPreview(input);
  EXPECT_EQ(empty.url, "(empty)");
  EXPECT_FALSE(empty.body);
  EXPECT_EQ(empty.curlCommand, "# Enter a URL to generate cURL command");
}

// What the exporter writes for each shell reads back as the same request.
TEST(CurlRoundTrip, ThreeShells) {
  const std::string awkward = "it's \"quoted\" $HOME $(id) `id` 100% ^caret & | <x> \\ \\\" é 日本";
  // The escape already in the path must come back as %C3%A9, neither decoded nor encoded a second
  // time.
  model::RequestSpec spec = request("PUT", "https://x.io/p%C3%A9/a");
  spec.params = {row("q", awkward), row("n", "50%")};
  spec.headers = {row("X-Odd", awkward), row("Content-Type", "application/json")};
  spec.bodyType = "json";
  // Real line breaks stand between the tokens and an escaped one inside the string. Export
  // compacts the former and must keep the latter, which is why the result is compared with
  // compactJsonBody below.
  spec.body.json =
      "{\n  \"text\": \"line1\\nline2 " + std::string("it's $x `y` ^z 100% \\\"q\\\" é") + "\"\n}";
  spec.auth.type = "bearer";
  spec.auth.bearerToken = "t$k`n'\"";

  for (const CurlShell shell : {CurlShell::Unix, CurlShell::PowerShell, CurlShell::Cmd}) {
    for (const bool multiLine : {false, true}) {
      auto command = buildCurlCommand(spec, {multiLine, shell});
      ASSERT_TRUE(command.ok());
      auto back = curlToRequestSpec(*command, {shell});
      ASSERT_TRUE(back.ok()) << *command << "\n" << back.message();
      EXPECT_EQ(back->method, "PUT") << *command;
      EXPECT_EQ(back->url, spec.url) << *command;
      EXPECT_EQ(back->params, spec.params) << *command;
      // Equality also proves that the bearer token went back into `auth` and did not stay behind
      // as an Authorization row.
      EXPECT_EQ(back->headers, spec.headers) << *command;
      EXPECT_EQ(back->bodyType, "json") << *command;
      EXPECT_EQ(back->body.json, compactJsonBody(spec.body.json)) << *command;
      EXPECT_EQ(back->auth.bearerToken, spec.auth.bearerToken) << *command;
      model::RequestSpec head = request("HEAD", spec.url);
      auto headCommand = buildCurlCommand(head, {multiLine, shell});
      ASSERT_TRUE(headCommand.ok());
      auto headBack = curlToRequestSpec(*headCommand, {shell});
      ASSERT_TRUE(headBack.ok()) << *headCommand;
      EXPECT_EQ(headBack->method, "HEAD") << *headCommand;
      if (multiLine) {
        // Continuation markers alone are enough to tell the shell.
        auto detected = curlToRequestSpec(*command);
        ASSERT_TRUE(detected.ok()) << *command;
        EXPECT_EQ(detected->headers, spec.headers) << *command;
      }
    }
  }
}

}  // namespace
}  // namespace vorlent::io

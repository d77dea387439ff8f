// The transport against real loopback servers.
#include "transport/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.h"
#include "platform/percent.h"
#include "platform/temp_dir.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "secrets/classify.h"
#include "transport/query.h"
#include "transport/reply.h"
#include "transport/test_server.h"

namespace vorlent::transport {
namespace {

using nlohmann::ordered_json;
using testing::TestServer;

TransportConfig quietConfig(Profile profile = Profile::Desktop) {
  TransportConfig config;
  config.profile = profile;
  config.log = [](std::string_view) {};
  config.credentialHeader = secrets::isCredentialHeader;
  return config;
}

SendRequestOptions request(std::string url, std::string method = "GET") {
  SendRequestOptions options;
  options.url = std::move(url);
  options.method = std::move(method);
  return options;
}

ordered_json jsonBody(const model::ResponseRecord& reply) {
  return ordered_json::parse(reply.body, nullptr, false);
}

// The single value of a response header, or the values joined with "|".
std::string headerValue(const model::ResponseRecord& reply, const std::string& name) {
  for (const auto& [key, value] : reply.metadata.headers) {
    if (key != name) continue;
    if (const auto* single = std::get_if<std::string>(&value)) return *single;
    std::string joined;
    for (const std::string& item : std::get<std::vector<std::string>>(value)) {
      joined += (joined.empty() ? "" : "|") + item;
    }
    return joined;
  }
  return "<absent>";
}

// What the echo endpoint saw of one request header, or "<absent>".
std::string seen(const ordered_json& echo, const std::string& name) {
  const auto& headers = echo.at("headers");
  if (!headers.contains(name)) return "<absent>";
  std::string joined;
  for (const auto& value : headers.at(name)) {
    joined += (joined.empty() ? "" : "|") + value.get<std::string>();
  }
  return joined;
}

std::string seenBody(const ordered_json& echo) {
  return platform::base64Decode(echo.at("bodyBase64").get<std::string>()).value();
}

void expectError(const model::ResponseRecord& reply, const std::string& error) {
  EXPECT_EQ(reply.metadata.status, 0);
  const ordered_json body = jsonBody(reply);
  ASSERT_TRUE(body.is_object()) << reply.body;
  EXPECT_EQ(body.value("error", ""), error);
  const model::ResponseHeaders json = {{"content-type", std::string("application/json")}};
  EXPECT_EQ(reply.metadata.headers, json);
  EXPECT_EQ(reply.metadata.sizeBytes, static_cast<std::int64_t>(platform::utf8ByteLength(error)));
}

class TransportTest : public ::testing::Test {
 protected:
  model::ResponseRecord send(SendRequestOptions options) {
    return transport_.sendBlocking(std::move(options));
  }
  model::ResponseRecord get(const std::string& path) { return send(request(server_.url(path))); }

  TestServer& server_ = TestServer::get();
  Transport transport_{quietConfig()};
};

// --- the request --------------------------------------------------------------------------

TEST_F(TransportTest, PlainGetReachesTheServerAsABrowserWould) {
  const model::ResponseRecord reply = get("/echo");
  ASSERT_EQ(reply.metadata.status, 200) << reply.body;
  const ordered_json echo = jsonBody(reply);
  EXPECT_EQ(echo.at("method"), "GET");
  EXPECT_EQ(seen(echo, "user-agent"), "Vorlent/1.0");
  EXPECT_EQ(seen(echo, "origin"), "<absent>");
  EXPECT_EQ(seen(echo, "content-type"), "<absent>");
  EXPECT_EQ(headerValue(reply, "content-type"), "application/json");
  EXPECT_EQ(reply.metadata.isBinary, false);
  EXPECT_FALSE(reply.metadata.fileName.has_value());
  EXPECT_FALSE(reply.metadata.isTruncated.has_value());
  EXPECT_EQ(reply.metadata.sizeBytes, static_cast<std::int64_t>(reply.body.size()));
  EXPECT_GE(reply.metadata.timeMs, 0);
}

TEST_F(TransportTest, HeaderRowsAreCleanedUpBeforeTheyGoOut) {
  SendRequestOptions options = request(server_.url("/echo"));
  options.headers = {{"Origin", "https://evil.example"},
                     {"Referer", "https://x.example"},
                     {"Sec-Fetch-Site", "cross-site"},
                     {"X-Empty", ""},
                     {"X-Null", std::nullopt},
                     {"Authorization", "Authorization: Bearer abc"},
                     {"Cookie", "a=1"},
                     {"Cookie", "b=2"},
                     {"X-Dup", "first"},
                     {"X-Dup", "last"},
                     {"User-Agent", "custom/2"},
                     {"Content-Length", "999"}};
  const ordered_json echo = jsonBody(send(options));
  EXPECT_EQ(seen(echo, "origin"), "<absent>");
  EXPECT_EQ(seen(echo, "referer"), "<absent>");
  EXPECT_EQ(seen(echo, "sec-fetch-site"), "<absent>");
  EXPECT_EQ(seen(echo, "x-empty"), "<absent>");
  EXPECT_EQ(seen(echo, "x-null"), "<absent>");
  EXPECT_EQ(seen(echo, "authorization"), "Bearer abc");
  EXPECT_EQ(seen(echo, "cookie"), "a=1; b=2");
  EXPECT_EQ(seen(echo, "x-dup"), "last");
  EXPECT_EQ(seen(echo, "user-agent"), "custom/2");
  // A GET carries no body, so no length either, whatever the row said.
  EXPECT_EQ(seen(echo, "content-length"), "<absent>");
}

TEST_F(TransportTest, ParamsAreEncodedAndAppendedAllRowsCounted) {
  SendRequestOptions options = request(server_.url("/echo?fixed=1#section"));
  options.params = {{"q", "a b&c"}, {"empty", std::nullopt}, {"", "dropped"}, {"ü", "✓"}};
  const ordered_json echo = jsonBody(send(options));
  EXPECT_EQ(echo.at("target"), "/echo?fixed=1&q=a%20b%26c&empty=&%C3%BC=%E2%9C%93");
}

TEST_F(TransportTest, BodiesGoOnlyWithTheMethodsThatCarryThem) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::vector<OptionRow> headers;
    std::string seenMethod;
    std::string seenBody;
    std::string seenType;
  };
  const std::vector<Case> cases = {
      {"GET", "ignored", {}, "GET", "", "<absent>"},
      {"OPTIONS", "ignored", {}, "OPTIONS", "", "<absent>"},
      {"POST", "hello", {}, "POST", "hello", "text/plain;charset=UTF-8"},
      {"POST", "{}", {{"content-type", "application/json"}}, "POST", "{}", "application/json"},
      {"POST", "", {}, "POST", "", "<absent>"},
      {"POST", std::nullopt, {}, "POST", "", "<absent>"},
      {"PUT", "put body", {}, "PUT", "put body", "text/plain;charset=UTF-8"},
      {"PATCH", "patch body", {}, "PATCH", "patch body", "text/plain;charset=UTF-8"},
      {"DELETE", "delete body", {}, "DELETE", "delete body", "text/plain;charset=UTF-8"},
      {"post", "lower", {}, "POST", "lower", "text/plain;charset=UTF-8"},
  };
  for (const Case& c : cases) {
    SendRequestOptions options = request(server_.url("/echo"), c.method);
    options.body = c.body;
    options.headers = c.headers;
    const model::ResponseRecord reply = send(options);
    ASSERT_EQ(reply.metadata.status, 200) << c.method << " " << reply.body;
    const ordered_json echo = jsonBody(reply);
    EXPECT_EQ(echo.at("method"), c.seenMethod) << c.method;
    EXPECT_EQ(seenBody(echo), c.seenBody) << c.method;
    EXPECT_EQ(seen(echo, "content-type"), c.seenType) << c.method;
  }
}

TEST_F(TransportTest, HeadReturnsHeadersWithoutBody) {
  const model::ResponseRecord reply = send(request(server_.url("/echo"), "HEAD"));
  EXPECT_EQ(reply.metadata.status, 200);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(reply.metadata.sizeBytes, 0);
}

class TransportFilesTest : public TransportTest {
 protected:
  std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.str(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
  }

  static model::FormDataRow part(std::string key, std::string value, std::string type = "text",
                                 std::optional<std::string> fileName = std::nullopt) {
    model::FormDataRow row;
    row.key = std::move(key);
    row.value = std::move(value);
    row.type = std::move(type);
    row.fileName = std::move(fileName);
    return row;
  }

  platform::testing::TempDir dir_;
};

TEST_F(TransportFilesTest, MultipartCarriesTextRowsAndFilesFromDisk) {
  const std::string data = writeFile("data.bin", allBytes());
  const std::string notes = writeFile("notes.txt", "some notes");
  SendRequestOptions options = request(server_.url("/echo"), "POST");
  options.headers = {{"Content-Type", "application/json"}};
  options.body = "ignored when there is form data";
  model::FormDataRow disabled = part("off", "x");
  disabled.enabled = false;
  options.formData = {part("a", "1"),
                      part("upload", data, "file", "renamed.bin"),
                      disabled,
                      part("", "no key"),
                      part("plain", notes, "file"),
                      part("nofile", "", "file")};
  const model::ResponseRecord reply = send(options);
  ASSERT_EQ(reply.metadata.status, 200) << reply.body;
  const ordered_json echo = jsonBody(reply);
  EXPECT_EQ(seen(echo, "content-type").rfind("multipart/form-data; boundary=", 0), 0U);
  std::map<std::string, ordered_json> parts;
  for (const auto& file : echo.at("files")) parts[file.at("name")] = file;
  ASSERT_EQ(parts.size(), 3U) << echo.dump();
  EXPECT_EQ(platform::base64Decode(parts["a"].at("contentBase64").get<std::string>()).value(), "1");
  EXPECT_EQ(parts["upload"].at("filename"), "renamed.bin");
  EXPECT_EQ(platform::base64Decode(parts["upload"].at("contentBase64").get<std::string>()).value(),
            allBytes());
  EXPECT_EQ(parts["plain"].at("filename"), "file");
  EXPECT_EQ(platform::base64Decode(parts["plain"].at("contentBase64").get<std::string>()).value(),
            "some notes");
}

TEST_F(TransportFilesTest, AnUnreadableFileFailsTheSendNamingIt) {
  struct Case {
    model::FormDataRow row;
    std::string error;
  };
  const std::string missing = dir_.str("missing.txt");
  const std::vector<Case> cases = {
      {part("f", missing, "file", "shown.txt"), "Failed to read file: shown.txt"},
      {part("f", missing, "file"), "Failed to read file: " + missing},
      {part("f", dir_.str(), "file", "folder"), "Failed to read file: folder"},
  };
  for (const Case& c : cases) {
    SendRequestOptions options = request(server_.url("/echo"), "POST");
    options.formData = {part("a", "1"), c.row};
    expectError(send(options), c.error);
  }
}

TEST_F(TransportFilesTest, BinaryModeSendsTheFileAsTheBody) {
  const std::string data = writeFile("body.bin", allBytes());
  SendRequestOptions options = request(server_.url("/echo"), "PUT");
  options.binaryPath = data;
  ordered_json echo = jsonBody(send(options));
  EXPECT_EQ(seenBody(echo), allBytes());
  EXPECT_EQ(seen(echo, "content-type"), "application/octet-stream");

  options.headers = {{"Content-Type", "image/png"}};
  echo = jsonBody(send(options));
  EXPECT_EQ(seen(echo, "content-type"), "image/png");

  options.binaryPath = dir_.str("gone.bin");
  expectError(send(options), "Failed to read file: " + dir_.str("gone.bin"));

  // GET carries no body, so the file is never opened.
  options.method = "GET";
  EXPECT_EQ(send(options).metadata.status, 200);
}

TEST_F(TransportTest, RequestsThatCannotBeSentEndAsErrorReplies) {
  struct Case {
    SendRequestOptions options;
    std::string error;
  };
  SendRequestOptions placeholder = request("{{baseUrl}}/users");
  SendRequestOptions injected = request(server_.url("/echo"));
  injected.headers = {{"X-A", "1\r\nX-B: 2"}};
  SendRequestOptions badMethod = request(server_.url("/echo"), "GET /x HTTP/1.1\r\n");
  SendRequestOptions badUrl = request("http://exa mple.com/");
  SendRequestOptions websocket = request("ws://127.0.0.1:1/socket");
  const std::vector<Case> cases = {
      {placeholder,
       "URL contains unsubstituted environment variable placeholders. Please select an "
       "environment with the required variables defined."},
      {injected, "Invalid header value for \"X-A\": newline characters are not allowed"},
      {badMethod, "Invalid HTTP method: GET /x HTTP/1.1\r\n"},
      {badUrl, "Invalid URL format: http://exa mple.com/"},
      {websocket, "Unsupported protocol \"ws:\": only http: and https: requests can be sent"},
  };
  for (const Case& c : cases) expectError(send(c.options), c.error);
}

// --- redirects ----------------------------------------------------------------------------

TEST_F(TransportTest, RedirectChainsAreFollowedUpToTheLimit) {
  SendRequestOptions options = request(server_.url("/chain/3"));
  model::ResponseRecord reply = send(options);
  ASSERT_EQ(reply.metadata.status, 200) << reply.body;
  EXPECT_EQ(jsonBody(reply).at("path"), "/echo");

  options.maxRedirects = 3;
  EXPECT_EQ(send(options).metadata.status, 200);
  options.maxRedirects = 2;
  expectError(send(options), "Too many redirects (max 2)");
  options.maxRedirects = 0;
  expectError(send(options), "Too many redirects (max 0)");
}

TEST_F(TransportTest, RedirectLoopIsReportedWithTheRepeatedUrl) {
  expectError(get("/loop/a"), "Redirect loop detected: " + server_.url("/loop/a"));
}

TEST_F(TransportTest, NotFollowingReturnsTheRedirectItself) {
  SendRequestOptions options = request(server_.url("/redirect?to=/echo"));
  options.followRedirects = false;
  const model::ResponseRecord reply = send(options);
  EXPECT_EQ(reply.metadata.status, 302);
  EXPECT_EQ(headerValue(reply, "location"), "/echo");
  EXPECT_EQ(reply.body, "redirecting");
}

TEST_F(TransportTest, RedirectsSwitchToGetOrKeepTheBodyByStatus) {
  struct Case {
    std::string method;
    int status;
    std::string seenMethod;
    bool bodyKept;
  };
  const std::vector<Case> cases = {
      {"POST", 302, "GET", false}, {"POST", 301, "GET", false}, {"POST", 303, "GET", false},
      {"PUT", 303, "GET", false},  {"PUT", 302, "PUT", true},   {"POST", 307, "POST", true},
      {"POST", 308, "POST", true},
  };
  for (const Case& c : cases) {
    SendRequestOptions options =
        request(server_.url("/redirect?to=/echo&status=" + std::to_string(c.status)), c.method);
    options.body = "{\"a\":1}";
    options.headers = {{"Content-Type", "application/json"}, {"X-Keep", "yes"}};
    const model::ResponseRecord reply = send(options);
    ASSERT_EQ(reply.metadata.status, 200) << c.method << c.status << reply.body;
    const ordered_json echo = jsonBody(reply);
    EXPECT_EQ(echo.at("method"), c.seenMethod) << c.method << c.status;
    EXPECT_EQ(seenBody(echo), c.bodyKept ? "{\"a\":1}" : "") << c.method << c.status;
    EXPECT_EQ(seen(echo, "content-type"), c.bodyKept ? "application/json" : "<absent>")
        << c.method << c.status;
    EXPECT_EQ(seen(echo, "x-keep"), "yes");
  }
}

TEST_F(TransportTest, CredentialsStayWithinTheFirstOrigin) {
  // Every header that carries a credential, by its name (in any spelling) or by its value.
  const std::vector<std::pair<std::string, std::string>> credentials = {
      {"Authorization", "Bearer secret"},
      {"AUTHORIZATION", "Basic dXNlcjpwYXNz"},
      {"Cookie", "session=abc"},
      {"Proxy-Authorization", "Basic cHJveHk6cHc="},
      {"X-Api-Key", "k-123"},
      {"x-auth-token", "t-456"},
      {"X-Custom-Auth", "Bearer by-value"},
      {"X-Key", "ghp_abcdefghijklmnopqrstuvwxyz0123456789"},
      {"Authorization", "{{token}}"},  // a placeholder left in a credential header
  };
  const auto redirectTo = [](const std::string& from, const std::string& target) {
    return from +
           "/redirect?to=" + platform::percentEncode(target, platform::PercentSet::Component);
  };
  struct Case {
    std::string name;
    std::string url;
    bool validateSsl;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"same origin", server_.url("/redirect?to=/echo"), true, true},
      {"same origin, absolute", redirectTo(server_.url(""), server_.url("/echo")), true, true},
      {"another port", redirectTo(server_.url(""), server_.otherUrl("/echo")), true, false},
      {"another host", redirectTo(server_.url(""), server_.hostUrl("localhost", "/echo")), true,
       false},
      {"away and back",
       redirectTo(server_.url(""), redirectTo(server_.otherUrl(""), server_.url("/echo"))), true,
       false},
      {"https to http", redirectTo(server_.tlsUrl("localhost", ""), server_.url("/echo")), false,
       false},
  };
  for (const auto& [name, value] : credentials) {
    for (const Case& c : cases) {
      SendRequestOptions options = request(c.url);
      options.validateSsl = c.validateSsl;
      options.headers = {{name, value}, {"X-Other", "kept"}, {"Accept", "application/json"}};
      const model::ResponseRecord reply = send(options);
      ASSERT_EQ(reply.metadata.status, 200) << c.name << " " << reply.body;
      const ordered_json echo = jsonBody(reply);
      EXPECT_EQ(seen(echo, platform::toLowerAscii(name)), c.kept ? value : "<absent>")
          << name << ", " << c.name;
      EXPECT_EQ(seen(echo, "x-other"), "kept") << c.name;
      EXPECT_EQ(seen(echo, "accept"), "application/json") << c.name;
    }
  }
}

TEST_F(TransportTest, OffOriginHopsTakeTheirCookiesFromTheJarAlone) {
  const std::string otherOrigin = server_.otherUrl("");
  const auto redirectTo = [](const std::string& from, const std::string& target) {
    return from +
           "/redirect?to=" + platform::percentEncode(target, platform::PercentSet::Component);
  };
  struct Case {
    std::string name;
    std::string url;
    std::string cookie;  // what the final server saw
  };
  const std::vector<Case> cases = {
      {"same origin", server_.url("/redirect?to=/echo"), "mine=0; jar=first"},
      {"another origin", redirectTo(server_.url(""), server_.otherUrl("/echo")), "jar=other"},
      {"away and back",
       redirectTo(server_.url(""), redirectTo(otherOrigin, server_.url("/echo?nojar"))),
       "<absent>"},
      {"back for good", redirectTo(server_.url(""), redirectTo(otherOrigin, server_.url("/echo"))),
       "jar=first"},
  };
  for (const Case& c : cases) {
    SendRequestOptions options = request(c.url);
    options.headers = {{"Cookie", "mine=0"}, {"Cookie", "jar=first"}};
    options.jarCookies.forUrl = [otherOrigin](const std::string& url) -> std::string {
      if (url.find("nojar") != std::string::npos) return "";
      return url.rfind(otherOrigin, 0) == 0 ? "jar=other" : "jar=first";
    };
    const model::ResponseRecord reply = send(options);
    ASSERT_EQ(reply.metadata.status, 200) << c.name << " " << reply.body;
    EXPECT_EQ(seen(jsonBody(reply), "cookie"), c.cookie) << c.name;
  }
}

TEST_F(TransportTest, RedirectTargetsAreChecked) {
  expectError(get("/redirect?to=" +
                  platform::percentEncode("ftp://example.com/x", platform::PercentSet::Component)),
              "Invalid redirect URL: ftp://example.com/x");
  expectError(get("/redirect?to=" +
                  platform::percentEncode("http://exa mple.com/", platform::PercentSet::Component)),
              "Invalid redirect URL: http://exa mple.com/");

  // Served to other machines, the transport must not be steered into the host's own network.
  Transport web(quietConfig(Profile::Web));
  expectError(web.sendBlocking(request(server_.url("/redirect?to=/echo"))),
              "BLOCKED: Redirect to private network address is forbidden for security");
}

// --- the response -------------------------------------------------------------------------

TEST_F(TransportTest, ResponseHeadersAreLowerCasedListedAndFiltered) {
  EXPECT_EQ(headerValue(get("/set-cookie"), "set-cookie"), "a=1; Path=/|b=2; HttpOnly");
  const model::ResponseRecord reply = get("/headers");
  EXPECT_EQ(headerValue(reply, "x-multi"), "one|two");
  EXPECT_EQ(headerValue(reply, "x-mixed-case"), "kept");
  EXPECT_EQ(headerValue(reply, "content-security-policy"), "<absent>");
  EXPECT_EQ(headerValue(reply, "content-security-policy-report-only"), "<absent>");
  EXPECT_EQ(headerValue(reply, "x-vorlent-token"), "<absent>");
  EXPECT_EQ(headerValue(reply, "link"), "<absent>");
}

TEST_F(TransportTest, BinaryBodiesArriveAsBase64) {
  const model::ResponseRecord png = get("/png");
  EXPECT_EQ(png.metadata.isBinary, true);
  const auto bytes = platform::base64Decode(png.body);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->substr(1, 3), "PNG");
  EXPECT_EQ(png.metadata.sizeBytes, static_cast<std::int64_t>(bytes->size()));

  const model::ResponseRecord csv = get("/attachment");
  EXPECT_EQ(csv.metadata.isBinary, true);
  EXPECT_EQ(csv.metadata.fileName, "r.csv");
  EXPECT_EQ(platform::base64Decode(csv.body).value(), "a,b\n1,2\n");
}

TEST_F(TransportTest, TextBodiesAreDecodedAsUtf8) {
  const model::ResponseRecord bad = get("/bad-utf8");
  EXPECT_EQ(bad.body, "ok \xEF\xBF\xBD end \xEF\xBF\xBD");
  EXPECT_EQ(bad.metadata.sizeBytes, 14);
  EXPECT_EQ(get("/bom").body, "{\"a\":1}");
}

TEST_F(TransportTest, ErrorStatusesAreOrdinaryReplies) {
  const model::ResponseRecord reply = get("/status/404");
  EXPECT_EQ(reply.metadata.status, 404);
  EXPECT_EQ(reply.body, "status body");
}

TEST_F(TransportTest, OversizedBodiesAreWithheld) {
  struct Case {
    std::string path;
    bool binary;
    std::int64_t size;
  };
  constexpr std::int64_t kMiB = 1024 * 1024;
  const std::vector<Case> cases = {
      // Announced: refused before the body is read.
      {"/big?length=1&size=25000000", false, 25'000'000},
      {"/big?length=1&type=application/octet-stream&size=" + std::to_string(60 * kMiB), true,
       60 * kMiB},
      // Not announced: cut off once the limit is passed.
      {"/big?length=0&type=application/yaml&size=" + std::to_string(21 * kMiB), false, 0},
  };
  for (const Case& c : cases) {
    const model::ResponseRecord reply = get(c.path);
    EXPECT_EQ(reply.metadata.status, 200) << c.path;
    EXPECT_EQ(reply.body, "") << c.path;
    EXPECT_EQ(reply.metadata.isTruncated, true) << c.path;
    EXPECT_EQ(reply.metadata.isBinary, c.binary) << c.path;
    if (c.size != 0) {
      EXPECT_EQ(reply.metadata.sizeBytes, c.size) << c.path;
      EXPECT_EQ(reply.metadata.truncatedReason, truncatedReason(c.size, c.binary));
    } else {
      EXPECT_GT(reply.metadata.sizeBytes, 20 * kMiB) << c.path;
    }
  }
  EXPECT_EQ(get("/big?length=1&size=25000000").metadata.truncatedReason,
            "Response too large (23.8 MB). Maximum allowed: 20 MB for text responses.");
}

TEST_F(TransportTest, BodiesAtTheLimitArriveWhole) {
  const model::ResponseRecord reply =
      get("/big?length=0&type=application/yaml&size=" + std::to_string(20 * 1024 * 1024));
  EXPECT_FALSE(reply.metadata.isTruncated.has_value());
  EXPECT_EQ(reply.body.size(), 20U * 1024 * 1024);
  EXPECT_EQ(reply.metadata.sizeBytes, 20 * 1024 * 1024);
}

TEST_F(TransportTest, CompressedBodiesAreDecodedAndLimitedByTheirDecodedSize) {
  SendRequestOptions options = request(server_.url("/echo"));
  options.headers = {{"Accept-Encoding", "gzip"}};
  model::ResponseRecord reply = send(options);
  EXPECT_EQ(headerValue(reply, "content-encoding"), "gzip");
  EXPECT_EQ(jsonBody(reply).at("method"), "GET");

  // A few kilobytes on the wire that would unpack past the limit.
  options.url = server_.url("/big?length=0&size=" + std::to_string(21 * 1024 * 1024));
  reply = send(options);
  EXPECT_EQ(reply.metadata.isTruncated, true);
  EXPECT_EQ(reply.body, "");
}

TEST_F(TransportTest, TurningOffCertificateChecksKeepsTheHostNameCheck) {
  struct Case {
    std::string host;
    bool validateSsl;
    bool reached;
  };
  const std::vector<Case> cases = {
      {"localhost", true, false},  // self-signed: not trusted
      {"localhost", false, true},
      {"127.0.0.1", false, false},  // the certificate is not for this name
  };
  for (const Case& c : cases) {
    SendRequestOptions options = request(server_.tlsUrl(c.host, "/echo"));
    options.validateSsl = c.validateSsl;
    const model::ResponseRecord reply = send(options);
    if (c.reached) {
      EXPECT_EQ(reply.metadata.status, 200) << c.host << " " << reply.body;
      continue;
    }
    EXPECT_EQ(reply.metadata.status, 0) << c.host;
    EXPECT_EQ(jsonBody(reply).value("hint", ""),
              "SSL/TLS error: The server may have an invalid or expired certificate.")
        << c.host << " " << reply.body;
  }
}

// --- failures, time-outs and cancellation --------------------------------------------------

TEST_F(TransportTest, NetworkFailuresCarryHints) {
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(server_.closedPort()) + "/";
  const model::ResponseRecord refused = send(request(refusedUrl));
  EXPECT_EQ(refused.metadata.status, 0);
  ordered_json body = jsonBody(refused);
  EXPECT_EQ(body.at("error").get<std::string>().rfind("NetworkError: ", 0), 0U) << refused.body;
  EXPECT_EQ(body.at("hint"),
            "Network error: Check your internet connection or if the server is reachable.");

  const model::ResponseRecord unknown = send(request("http://no-such-host.invalid/"));
  EXPECT_EQ(unknown.metadata.status, 0);
  body = jsonBody(unknown);
  EXPECT_NE(body.at("error").get<std::string>().find("resolve"), std::string::npos);
  EXPECT_EQ(body.at("hint"), "DNS error: Could not resolve the hostname. Check the URL.");
}

TEST_F(TransportTest, TimeOutEndsASilentExchangeOnTime) {
  const std::string tag = TestServer::newTag();
  SendRequestOptions options = request(server_.url("/never?tag=" + tag));
  options.timeoutMs = 1000;
  const model::ResponseRecord reply = send(options);
  EXPECT_EQ(server_.arrivals(tag), 1) << "the request reached the server";
  EXPECT_EQ(server_.stallsEnded(tag), 0) << "the client gave up before the server answered";
  EXPECT_EQ(reply.metadata.status, 0);
  EXPECT_EQ(reply.body,
            "{\"error\":\"Request timed out after 1000ms\",\"hint\":\"The server took too long to "
            "respond. Try increasing the timeout in request settings.\"}");
  EXPECT_EQ(reply.metadata.sizeBytes, 0);
  EXPECT_GE(reply.metadata.timeMs, 950);

  // A slower answer inside the limit is an ordinary reply.
  options = request(server_.url("/slow?ms=100"));
  options.timeoutMs = 2000;
  EXPECT_EQ(send(options).body, "done");
}

TEST_F(TransportTest, AbortStopsAnExchangeMidBody) {
  const std::string tag = TestServer::newTag();
  std::promise<model::ResponseRecord> replied;
  const AbortHandle handle = transport_.send(
      request(server_.url("/stall-body?tag=" + tag)),
      [&replied](model::ResponseRecord reply) { replied.set_value(std::move(reply)); });
  ASSERT_TRUE(server_.waitForArrivals(tag, 1)) << "the body never started";
  handle.abort();
  expectError(replied.get_future().get(), "Request cancelled");
  EXPECT_EQ(server_.stallsEnded(tag), 0) << "the abort ended the exchange, not the server";
  handle.abort();  // over already: nothing happens
}

// One long-lived transport, as the app has: whatever a send fails with, the next one to a
// working server must go through untouched.
TEST_F(TransportTest, EveryFailureLeavesLaterSendsWorking) {
  const auto failing = [this](SendRequestOptions options) {
    return [this, options] { return send(options); };
  };
  const auto withTimeout = [](SendRequestOptions options, std::int64_t ms) {
    options.timeoutMs = ms;
    return options;
  };
  const auto withSsl = [](SendRequestOptions options, bool validate) {
    options.validateSsl = validate;
    return options;
  };
  const auto aborted = [this](const std::string& path, bool midBody) {
    return [this, path, midBody] {
      const std::string tag = TestServer::newTag();
      std::promise<model::ResponseRecord> replied;
      const AbortHandle handle = transport_.send(
          request(server_.url(path + "?tag=" + tag)),
          [&replied](model::ResponseRecord reply) { replied.set_value(std::move(reply)); });
      if (midBody) {
        EXPECT_TRUE(server_.waitForArrivals(tag, 1)) << path;
      }
      handle.abort();
      return replied.get_future().get();
    };
  };
  SendRequestOptions badHeader = request(server_.url("/echo"));
  badHeader.headers = {{"X-A", "1\r\nX-B: 2"}};
  SendRequestOptions missingFile = request(server_.url("/echo"), "POST");
  missingFile.binaryPath = "/nonexistent/body.bin";
  SendRequestOptions oneRedirect = request(server_.url("/chain/3"));
  oneRedirect.maxRedirects = 1;
  const std::string unsupported = "Unsupported protocol";
  const std::string refused = "http://127.0.0.1:" + std::to_string(server_.closedPort()) + "/";

  struct Case {
    std::string name;
    std::function<model::ResponseRecord()> fail;
    std::string error;  // a part of the error text; empty for a body withheld for its size
  };
  const std::vector<Case> cases = {
      {"unresolvable host", failing(request("http://nonexistent.invalid/x")), "resolve"},
      {"refused connection", failing(request(refused)), "NetworkError"},
      {"ws", failing(request("ws://127.0.0.1:1/")), unsupported},
      {"wss", failing(request("wss://127.0.0.1:1/")), unsupported},
      {"gopher", failing(request("gopher://127.0.0.1:1/x")), unsupported},
      {"dict", failing(request("dict://127.0.0.1:1/d:x")), unsupported},
      {"ftp", failing(request("ftp://127.0.0.1:1/x")), unsupported},
      {"file", failing(request("file:///etc/hostname")), "Invalid URL format"},  // no host
      {"scheme libcurl does not know", failing(request("foo://127.0.0.1/")), unsupported},
      {"time-out", failing(withTimeout(request(server_.url("/never")), 200)), "timed out"},
      {"announced too large", failing(request(server_.url("/big?length=1&size=25000000"))), ""},
      {"too large while read",
       failing(request(server_.url("/big?length=0&size=" + std::to_string(21 * 1024 * 1024)))), ""},
      {"untrusted certificate", failing(request(server_.tlsUrl("localhost", "/echo"))),
       "certificate"},
      {"certificate for another name",
       failing(withSsl(request(server_.tlsUrl("127.0.0.1", "/echo")), false)), "SSL"},
      {"cancelled while connecting", aborted("/never", false), "Request cancelled"},
      {"cancelled mid-body", aborted("/stall-body", true), "Request cancelled"},
      {"too many redirects", failing(oneRedirect), "Too many redirects"},
      {"redirect loop", failing(request(server_.url("/loop/a"))), "Redirect loop"},
      {"redirect to ftp",
       failing(request(server_.url(
           "/redirect?to=" +
           platform::percentEncode("ftp://127.0.0.1/", platform::PercentSet::Component)))),
       "Invalid redirect URL"},
      {"placeholder", failing(request("{{base}}/x")), "placeholders"},
      {"header with a line break", failing(badHeader), "newline"},
      {"invalid method", failing(request(server_.url("/echo"), "GE T")), "Invalid HTTP method"},
      {"invalid URL", failing(request("http://exa mple.com/")), "Invalid URL format"},
      {"missing body file", failing(missingFile), "Failed to read file"},
  };
  for (const Case& c : cases) {
    const model::ResponseRecord failed = c.fail();
    if (c.error.empty()) {
      EXPECT_EQ(failed.metadata.isTruncated, true) << c.name;
    } else {
      EXPECT_EQ(failed.metadata.status, 0) << c.name;
      EXPECT_NE(jsonBody(failed).value("error", "").find(c.error), std::string::npos)
          << c.name << ": " << failed.body;
    }
    // A body, a redirect and a response body on the next send: every option a send sets.
    SendRequestOptions next = request(server_.url("/redirect?status=307&to=/echo"), "POST");
    next.body = "after " + c.name;
    const model::ResponseRecord reply = send(next);
    ASSERT_EQ(reply.metadata.status, 200) << "after " << c.name << ": " << reply.body;
    EXPECT_EQ(seenBody(jsonBody(reply)), "after " + c.name);
  }
}

TEST_F(TransportTest, OverlappingSendsRunTogetherAndEachRepliesOnce) {
  constexpr int kSends = 6;
  // The server holds each request until all of them have arrived: only sends that are under
  // way at the same time are answered "together".
  const std::string path = "/together?n=" + std::to_string(kSends) + "&tag=" + TestServer::newTag();
  std::atomic<int> replies{0};
  std::promise<void> allDone;
  const auto callerThread = std::this_thread::get_id();
  std::atomic<bool> onCallerThread{false};
  for (int i = 0; i < kSends; ++i) {
    transport_.send(request(server_.url(path)), [&](model::ResponseRecord reply) {
      EXPECT_EQ(reply.body, "together");
      if (std::this_thread::get_id() == callerThread) onCallerThread = true;
      if (++replies == kSends) allDone.set_value();
    });
  }
  allDone.get_future().wait();
  EXPECT_FALSE(onCallerThread);
  EXPECT_EQ(replies, kSends);
}

TEST(TransportLifetime, PendingSendsAreCancelledWhenTheTransportGoes) {
  std::atomic<int> calls{0};
  std::string error;
  AbortHandle handle;
  const std::string tag = TestServer::newTag();
  {
    Transport transport(quietConfig());
    handle = transport.send(request(TestServer::get().url("/never?tag=" + tag)),
                            [&](model::ResponseRecord reply) {
                              ++calls;
                              error = jsonBody(reply).value("error", "");
                            });
    ASSERT_TRUE(TestServer::get().waitForArrivals(tag, 1)) << "the send never reached the server";
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, "Request cancelled");
  handle.abort();  // the transport is gone: nothing happens
}

// A caller that lives on the I/O thread: tasks run there in due order, a send made from a task
// and a reply that posts the next one need no other thread, and what is left when the transport
// goes is dropped.
TEST(TransportTasks, RunOnTheIoThreadInDueOrderAndChainSends) {
  std::vector<std::string> seen;  // touched only on the I/O thread until `finished`
  std::promise<void> finished;
  std::atomic<int> ranAfterTheEnd{0};
  {
    Transport transport(quietConfig());
    std::thread::id ioThread;
    transport.post([&] { seen.push_back("late"); }, std::chrono::milliseconds(30));
    transport.post([&] {
      ioThread = std::this_thread::get_id();
      seen.push_back("first");
    });
    transport.post([&] { seen.push_back("second"); });
    // Three sends one after the other, each started from the previous one's reply.
    std::function<void(int)> chain = [&](int left) {
      transport.send(request(TestServer::get().url("/echo?n=" + std::to_string(left))),
                     [&, left](model::ResponseRecord reply) {
                       seen.push_back((std::this_thread::get_id() == ioThread ? "reply " : "x ") +
                                      std::to_string(reply.metadata.status));
                       if (left > 1) {
                         transport.post([&chain, left] { chain(left - 1); });
                       } else {
                         transport.post([&] { finished.set_value(); },
                                        std::chrono::milliseconds(40));
                       }
                     });
    };
    transport.post([&] { chain(3); });
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    transport.post([&] { ++ranAfterTheEnd; }, std::chrono::hours(1));
  }
  // The delayed task lands among the replies wherever the network put them.
  const auto late = std::find(seen.begin(), seen.end(), "late");
  ASSERT_NE(late, seen.end());
  seen.erase(late);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"first", "second", "reply 200", "reply 200", "reply 200"}));
  EXPECT_EQ(ranAfterTheEnd, 0);
}

TEST_F(TransportTest, OptionsFromThePageThatDoNotReadEndAsErrorReplies) {
  std::promise<model::ResponseRecord> replied;
  transport_.sendJson(ordered_json::parse(R"({"url": 42})"),
                      [&](model::ResponseRecord reply) { replied.set_value(std::move(reply)); });
  expectError(replied.get_future().get(), "SendRequestOptions.url: expected text, found a number");

  std::promise<model::ResponseRecord> sent;
  transport_.sendJson(ordered_json{{"url", server_.url("/echo")}, {"params", {{"a", "1"}}}},
                      [&](model::ResponseRecord reply) { sent.set_value(std::move(reply)); });
  EXPECT_EQ(jsonBody(sent.get_future().get()).at("target"), "/echo?a=1");
}

}  // namespace
}  // namespace vorlent::transport

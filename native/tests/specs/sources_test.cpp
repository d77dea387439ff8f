/*
 * Pins the three ways a spec's text comes in: pasted, read from a file, or fetched from a URL. On
 * success they give the text together with a source record of where it came from; on failure they
 * give a message, mostly checked word for word. The file tests write real files in a temporary
 * directory and remove it at the end, and the fetch test talks to a real HTTP server on loopback.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/utf8.h"
#include "platform/utf8_cases.h"
#include "specs/spec_sources.h"
#include "transport/server_thread.h"

namespace vorlent::specs {
namespace {

// A GitHub file page moves to the raw host, loses its "blob" segment and becomes https even when
// pasted as http. A GitLab page, also on its own host and port, stays where it is and swaps blob
// for raw. Directory pages, repository roots, other hosts and text that is not a URL must come
// back unchanged.
TEST(RawContentUrl, RewritesCodeHostFilePages) {
  struct Case {
    const char* url;
    const char* expected;
  };
  const Case cases[] = {
      {"https://github.com/acme/api/blob/main/spec/openapi.yaml",
       "https://raw.githubusercontent.com/acme/api/main/spec/openapi.yaml"},
      {"http://github.com/acme/api/blob/v1.2/openapi.json",
       "https://raw.githubusercontent.com/acme/api/v1.2/openapi.json"},
      {"https://github.com/acme/api/tree/main/spec", "https://github.com/acme/api/tree/main/spec"},
      {"https://github.com/acme", "https://github.com/acme"},
      {"https://gitlab.com/acme/api/-/blob/main/openapi.yaml",
       "https://gitlab.com/acme/api/-/raw/main/openapi.yaml"},
      {"https://gitlab.internal.test:8443/g/p/-/blob/dev/a.yml",
       "https://gitlab.internal.test:8443/g/p/-/raw/dev/a.yml"},
      {"https://example.test/acme/api/blob/main/x.yaml",
       "https://example.test/acme/api/blob/main/x.yaml"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(rawContentUrl(c.url), c.expected) << c.url;
}

TEST(PastedSpec, RefusesEmptyTextAndCurlCommands) {
  EXPECT_EQ(pastedSpec("  \n").message(), "Please paste spec content");
  // These are multi-byte spaces, which a byte-by-byte check for ASCII whitespace would take for
  // content.
  EXPECT_EQ(pastedSpec("\xE3\x80\x80\xC2\xA0\xEF\xBB\xBF").message(), "Please paste spec content")
      << "only Unicode space is empty, as on the page";
  EXPECT_EQ(pastedSpec("curl -X POST https://api.test/users -d '{}'").message(),
            "This looks like a cURL command, not an OpenAPI spec. Use the Import button in the "
            "request panel to import cURL commands.");
  // Just emptiness and cURL commands are refused at this stage. This text has no info section and
  // still passes; it is the import that refuses it later.
  auto ok = pastedSpec("openapi: 3.1.0\n");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->source.type, "paste");
}

TEST(ReadSpecFile, CarriesTheAbsolutePathAndName) {
  auto dir = std::filesystem::temp_directory_path() / "vorlent-spec-file-test";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // file is read.
  std::ofstream(dir / "api.yaml") << "openapi: 3.1.0\n";
  auto read = readSpecFile((dir / "api.yaml").string());
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(read->text.view(), "openapi: 3.1.0\n");
  EXPECT_EQ(read->source.ref, (dir / "api.yaml").string());
  EXPECT_EQ(read->source.originalName, "api.yaml");
  EXPECT_FALSE(readSpecFile((dir / "missing.yaml").string()));
  std::filesystem::remove_all(dir);
}

// The file reader checks big files with a vectorised validator; on every edge sequence it must
// say what the platform's one decoder says.
TEST(ReadSpecFile, ItsUtf8CheckAgreesWithThePlatformDecoder) {
  auto dir = std::filesystem::temp_directory_path() / "vorlent-spec-utf8-test";
  std::filesystem::create_directories(dir);
  const auto path = dir / "api.yaml";
  for (const auto& c : platform::testing::utf8Cases()) {
    SCOPED_TRACE(c.name);
    // Checks the case table against the decoder first, so that a failure on the next expectation
    // points at the file reader alone.
    ASSERT_EQ(platform::isValidUtf8(c.bytes), c.valid);
    // Binary mode keeps the bytes as given, and truncation stops the tail of a longer earlier case
    // from leaking into this one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(readSpecFile(path.string()).ok(), c.valid);
  }
  std::filesystem::remove_all(dir);
}

TEST(ReadSpecFile, ReadsWholeFilesOfAnySizeAndRefusesWhatIsNotText) {
  auto dir = std::filesystem::temp_directory_path() / "vorlent-spec-read-test";
  std::filesystem::create_directories(dir);
  std::string big;
  // Grows just past 5 MiB, 5,242,880 bytes. The numbered lines differ from one another, so a chunk
  // read twice, skipped or put in the wrong place would break the comparison below.
  for (int i = 0; big.size() < (5U << 20U); ++i) big += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // nullptr when the file reads
  };
  // The refused rows break UTF-8 in different ways: a stray byte, an overlong form, a surrogate, a
  // value past the last code point, and a sequence the end of the file cuts off. They share one
  // message.
  const Case cases[] = {
      {"empty", "", nullptr},
      {"small", "openapi: 3.1.0\n", nullptr},
      {"several megabytes", big, nullptr},
      {"multi-byte text", "title: caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n", nullptr},
      {"not UTF-8", "title: caf\xE9\n", "stream did not contain valid UTF-8"},
      {"overlong form", "a: \xC0\xAF\n", "stream did not contain valid UTF-8"},
      {"surrogate", "a: \xED\xA0\x80\n", "stream did not contain valid UTF-8"},
      {"above U+10FFFF", "a: \xF4\x90\x80\x80\n", "stream did not contain valid UTF-8"},
      {"cut short at the end", "a: \xE2\x82", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = dir / "api.yaml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    auto read = readSpecFile(path.string());
    if (c.error != nullptr) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.message(), c.error);
      continue;
    }
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->text.view(), c.bytes);
    // The fast JSON reader takes a file read whole where it lies.
    if (!c.bytes.empty()) {
      // At least 64 bytes past the end must be readable, so a reader that loads wide blocks can
      // run over the end of the text without copying it first.
      EXPECT_GE(read->text.readableAfter(), 64U);
    }
  }
  // A file that gives no size up front is read to its end all the same.
  auto proc = readSpecFile("/proc/self/status");
  ASSERT_TRUE(proc) << proc.message();
  EXPECT_NE(proc->text.view().find("Name:"), std::string::npos);
  // A directory exists and can be opened, but reading it must still come back as a failure.
  EXPECT_FALSE(readSpecFile(dir.string()));
  std::filesystem::remove_all(dir);
}

// Status 0 stands for a request that got no HTTP reply; its body then carries the transport's
// error as JSON. Known TLS and DNS errors are recognised by their wording and explained, an
// unrecognised one is passed on as it stands, and an empty body gets a general message. No value
// means the fetch succeeded.
TEST(FetchFailureMessage, ExplainsStatusesAndNetworkErrors) {
  auto reply = [](std::int64_t status, std::string body = "") {
    model::ResponseRecord r;
    r.metadata.status = status;
    r.body = std::move(body);
    return r;
  };
  EXPECT_EQ(fetchFailureMessage(reply(200)), std::nullopt);
  EXPECT_EQ(fetchFailureMessage(reply(404)),
            "Not found (404): The URL does not point to a valid resource. Check the URL path.");
  EXPECT_EQ(fetchFailureMessage(reply(403)),
            "Authentication required (403): The server requires credentials. Try downloading the "
            "spec file and importing it directly.");
  // A status without an explanation of its own falls back to its number and standard reason
  // phrase.
  EXPECT_EQ(fetchFailureMessage(reply(503)), "HTTP 503: Service Unavailable");
  EXPECT_EQ(fetchFailureMessage(reply(0, R"({"error":"SSL certificate problem"})")),
            "TLS/SSL error: The server may have an invalid or expired certificate.");
  EXPECT_EQ(fetchFailureMessage(reply(0, R"({"error":"Could not resolve host: x"})")),
            "DNS error: Could not resolve hostname. Check the URL and your internet connection.");
  EXPECT_EQ(fetchFailureMessage(reply(0, R"({"error":"Connection refused"})")),
            "Connection refused");
  EXPECT_EQ(fetchFailureMessage(reply(0, "")), "Failed to fetch spec from URL");
}

TEST(FetchSpecFromUrl, GetsTheDocumentFromALoopbackServer) {
  httplib::Server server;
  server.Get("/openapi.yaml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("openapi: 3.1.0\n", "application/yaml");
  });
  server.set_keep_alive_max_count(1);  // no idle connection for stop() to wait out
  std::thread thread;
  const int port = transport::testing::startServerThread(server, thread);
  transport::Transport transport;
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  // The spaces around the URL must be gone from source.ref too, not just from the request.
  auto fetched = fetchSpecFromUrl(transport, "  " + base + "/openapi.yaml ");
  ASSERT_TRUE(fetched) << fetched.message();
  EXPECT_EQ(fetched->text.view(), "openapi: 3.1.0\n");
  EXPECT_EQ(fetched->source.type, "url");
  EXPECT_EQ(fetched->source.ref, base + "/openapi.yaml");
  // The server has no route for this path and answers 404, so the message shows that a real reply
  // goes through the same explanations as above.
  auto missing = fetchSpecFromUrl(transport, base + "/nope.yaml");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.message().starts_with("Not found (404)"));
  // Blank input gets its own message instead of a network error, whether the blanks are ASCII or
  // Unicode.
  EXPECT_EQ(fetchSpecFromUrl(transport, " ").message(), "Please enter a URL");
  EXPECT_EQ(fetchSpecFromUrl(transport, "\xC2\xA0\t").message(), "Please enter a URL");
  auto spaced = fetchSpecFromUrl(transport, "\xE3\x80\x80" + base + "/openapi.yaml\xC2\xA0");
  ASSERT_TRUE(spaced) << spaced.message();
  EXPECT_EQ(spaced->source.ref, base + "/openapi.yaml")
      << "a pasted URL is trimmed as the page trims it";
  // Stopping comes first: join would otherwise wait for a server that is still listening, and a
  // thread must be joined before it is destroyed.
  server.stop();
  thread.join();
}

}  // namespace
}  // namespace vorlent::specs

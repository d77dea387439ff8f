/*
 * Sends `send_request` commands through a CommandTable to a real HTTP server on the loopback
 * interface and compares the replies with what that server received. The server runs on its own
 * thread and is shared by the whole suite, while each test gets a new SendCommands, table and
 * temporary directory. A test passes its options to send(), which blocks until the asynchronous
 * reply arrives, so the test bodies read as plain sequential code. An exchange that fails still
 * answers with a record, of status 0, and only a malformed call makes the reply itself a failure.
 */
#include "bridge/send_commands.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/base64.h"
#include "platform/temp_dir.h"
#include "transport/server_thread.h"

namespace vorlent::bridge {
namespace {

using std::chrono::seconds;

// A loopback port nobody listens on: bound by us, then released.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Value-initialised, so sin_port is 0 and bind lets the system pick a free port. getsockname
  // then writes the chosen port back into the same struct.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // sin_port is in network byte order. Without the conversion, port 8080 (0x1F90) would read as
  // 36895 (0x901F) on a little-endian machine.
  return ntohs(address.sin_port);
}

class SendCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new httplib::Server();
    // Returns the request as the server parsed it, so a test can check the query, header and body
    // after their trip over the wire.
    server_->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      const Json echoed = {{"method", request.method},
                           {"query", request.get_param_value("q")},
                           {"header", request.get_header_value("X-A")},
                           {"contentType", request.get_header_value("Content-Type")},
                           {"body", request.body}};
      response.set_content(echoed.dump(), "application/json");
    });
    server_->Post("/raw", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.body, "application/octet-stream");
    });
    thread_ = new std::thread();
    // url() reads port_, so it gives a usable address only after this assignment.
    port_ = transport::testing::startServerThread(*server_, *thread_);
  }

  static void TearDownTestSuite() {
    // stop() has to come before join(), because the thread ends only when the server stops
    // listening. The thread is joined before it is deleted, since destroying a joinable
    // std::thread terminates the process.
    server_->stop();
    thread_->join();
    delete thread_;
    delete server_;
  }

  SendCommandsTest() { commands.registerCommands(table); }

  static std::string url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Dispatches through the table and waits for the reply, which comes from the I/O thread.
  Result<Json> send(const Json& args) {
    // Shared with the callback, so the promise stays alive if send() gives up first. A late reply
    // then sets a value nobody reads instead of touching a destroyed object.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    table.dispatch("send_request", args,
                   [promise](Result<Json> reply) { promise->set_value(std::move(reply)); });
    // The limit turns a lost reply into a failed Result, so the test reports it instead of
    // hanging.
    if (future.wait_for(seconds(20)) != std::future_status::ready) {
      return Result<Json>::failure("no reply");
    }
    return future.get();
  }

  // Declared before the table, hence destroyed after it: handlers held by the table are gone
  // before the object that registered them.
  SendCommands commands;
  CommandTable table;
  platform::testing::TempDir dir;

  static inline httplib::Server* server_ = nullptr;
  static inline std::thread* thread_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(SendCommandsTest, AnswersWithTheResponseRecord) {
  // The space in "a b" can't stand literally in a URL, so the echoed query also shows that
  // parameters are encoded on the way out.
  const auto reply = send({{"options",
                            {{"method", "POST"},
                             {"url", url("/echo")},
                             {"params", Json::array({{{"key", "q"}, {"value", "a b"}}})},
                             {"headers", Json::array({{{"key", "X-A"}, {"value", "1"}}})},
                             {"body", "hello"}}}});
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(reply.value()["metadata"]["status"], 200);
  // The server sets the header as Content-Type, but the reply lists it under a lower-case key.
  EXPECT_EQ(reply.value()["metadata"]["headers"]["content-type"], "application/json");
  // The body arrives as text even when it is JSON, so it needs a parse of its own.
  const Json echoed = Json::parse(reply.value()["body"].get<std::string>());
  EXPECT_EQ(echoed["method"], "POST");
  EXPECT_EQ(echoed["query"], "a b");
  EXPECT_EQ(echoed["header"], "1");
  EXPECT_EQ(echoed["body"], "hello");
}

TEST_F(SendCommandsTest, BinaryBodySendsTheFileAsItIs) {
  // The explicit length keeps the embedded NUL and the byte after it. Built from the literal
  // alone, the string would stop after 8 of the 10 bytes.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
  const std::string path = dir.str("body.bin");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the request reads it.
  std::ofstream(path, std::ios::binary) << bytes;

  const auto reply = send(
      {{"options",
        {{"method", "POST"}, {"url", url("/raw")}, {"binaryPath", path}, {"body", "ignored"}}}});
  ASSERT_TRUE(reply.ok()) << reply.message();
  ASSERT_EQ(reply.value()["metadata"]["status"], 200);
  // A binary response travels as base64 inside the JSON reply, so it is decoded before the
  // comparison with the original bytes.
  EXPECT_EQ(reply.value()["metadata"]["isBinary"], true);
  const auto received = platform::base64Decode(reply.value()["body"].get<std::string>());
  ASSERT_TRUE(received.ok()) << received.message();
  EXPECT_EQ(*received, bytes);
}

TEST_F(SendCommandsTest, FailuresAreStatusZeroReplies) {
  const struct {
    std::string name;
    Json options;
    std::string error;
  } cases[] = {
      {"unreadable binary body",
       {{"method", "POST"}, {"url", url("/echo")}, {"binaryPath", dir.str("gone.bin")}},
       "Failed to read file: " + dir.str("gone.bin")},
      {"refused connection",
       {{"url", "http://127.0.0.1:" + std::to_string(closedPort()) + "/"}},
       ""},
      {"options that do not read", {{"url", url("/echo")}, {"headers", 7}}, ""},
  };
  for (const auto& c : cases) {
    // Names the case in any failure message, since all of them share the assertions below. A
    // failed ASSERT ends the whole test, so later cases would not run.
    SCOPED_TRACE(c.name);
    const auto reply = send({{"options", c.options}});
    ASSERT_TRUE(reply.ok()) << "a failed exchange is still an answer: " << reply.message();
    EXPECT_EQ(reply.value()["metadata"]["status"], 0);
    const Json body = Json::parse(reply.value()["body"].get<std::string>());
    ASSERT_TRUE(body.contains("error"));
    // Cases without an expected text only require that an error is present; its wording is left
    // open.
    if (!c.error.empty()) {
      EXPECT_EQ(body["error"], c.error);
    }
  }
}

TEST_F(SendCommandsTest, CallsWithoutOptionsAreRejectedByTheTable) {
  const auto reply = send(Json::object());
  ASSERT_FALSE(reply.ok());
  EXPECT_NE(reply.message().find("options"), std::string::npos) << reply.message();
}

}  // namespace
}  // namespace vorlent::bridge

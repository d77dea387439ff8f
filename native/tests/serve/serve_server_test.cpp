/*
 * Drives a live ServeServer over loopback TCP with hand-written HTTP/1.1 requests and checks the
 * status lines, headers and bodies that come back. ServedInstance starts the server on a thread of
 * its own and takes the port and token from the URL that start returns. The helpers build request
 * text from these, and roundTrip sends it on a new Connection and reads until the server closes,
 * which is why head asks for "Connection: close". Each test starts its own instance.
 */
#include "serve/serve_server.h"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <string>
#include <thread>

namespace vorlent::serve {
namespace {

// 1,048,576 bytes. One test expects the refusal to name "1 MiB", so that text has to change along
// with this value.
constexpr std::int64_t kBodyLimit = 1024 * 1024;

// A served instance on its own thread, running GLib's default main loop as `vorlent serve`
// does on its main thread; the test talks to it over plain sockets only.
class ServedInstance {
 public:
  // The constructor blocks on the future until the server thread has tried to start, so port and
  // token are known once it returns. The server and its config are locals of the thread function,
  // so they are created and destroyed on the thread that runs the loop.
  ServedInstance() {
    commands_.add("echo", {},
                  [](const bridge::Args& args) { return Result<bridge::Json>(args.all()); });
    std::promise<std::string> started;
    std::future<std::string> url = started.get_future();
    thread_ = std::thread([this, &started] {
      const config::HostConfig config;
      ServeServer server(commands_, config);
      ServeOptions options;
      // Port 0 leaves the choice of a free port to the system; the real one is read back from the
      // URL.
      options.port = 0;
      options.maxBodyBytes = kBodyLimit;
      // Answers what it was given, so a test sees the name and the bytes as they arrived.
      options.upload = [](std::string_view name, std::string_view bytes) {
        return Result<nlohmann::ordered_json>(
            nlohmann::ordered_json{{"name", name}, {"bytes", bytes}});
      };
      auto address = server.start(options);
      // The loop is created before set_value releases the constructor, so the destructor finds
      // loop_ set.
      loop_ = g_main_loop_new(nullptr, FALSE);
      started.set_value(address ? *address : std::string());
      if (address) g_main_loop_run(loop_);
    });
    url_ = url.get();
    const auto portStart = url_.find(':', 7) + 1;
    port_ = static_cast<std::uint16_t>(std::stoi(url_.substr(portStart)));
    token_ = url_.substr(url_.find("token=") + 6);
  }

  ServedInstance(const ServedInstance&) = delete;
  ServedInstance& operator=(const ServedInstance&) = delete;

  ~ServedInstance() {
    // The quit is handed to the default main context, which the serving thread's loop runs. The
    // join has to come before the unref, because that thread uses loop_ until g_main_loop_run
    // returns.
    g_main_context_invoke(
        nullptr,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
  }

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] const std::string& token() const { return token_; }
  [[nodiscard]] std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  bridge::CommandTable commands_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::string url_;
  std::uint16_t port_ = 0;
  std::string token_;
};

// One blocking IPv4 connection that owns its descriptor, hence no copies: a second owner would
// close it again. A failed connect is only recorded, so callers check connected() before they
// send.
class Connection {
 public:
  explicit Connection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // A server that waits for a body the test never sends shows up as an empty answer.
    const timeval wait{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { ::close(fd_); }

  [[nodiscard]] bool connected() const { return connected_; }

  // One call may take only part of the bytes, so the loop drops what went out and goes on.
  // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising SIGPIPE.
  // Giving up quietly is right here, since the server may answer and close before it has read
  // everything.
  void send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Everything until the server closes the connection (or the wait runs out).
  [[nodiscard]] std::string receiveAll() const {
    std::string out;
    char buffer[16 * 1024];
    for (;;) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero means the server closed, a negative value an error or the five-second timeout; in
      // each case what arrived so far is returned.
      if (got <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// A failed connection gives an empty string, as a server that never answers does, so the caller's
// status check fails in both cases.
std::string roundTrip(const ServedInstance& served, std::string_view request) {
  Connection connection(served.port());
  if (!connection.connected()) return {};
  connection.send(request);
  return connection.receiveAll();
}

// Without a line break, find gives npos and the whole reply is returned; an empty reply stays
// empty.
std::string statusLine(const std::string& reply) {
  return reply.substr(0, reply.find("\r\n"));
}

std::string lowerCase(std::string text) {
  // tolower is undefined for negative values, so the lambda takes its argument as unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Cuts after the first blank line and does not decode a chunked reply.
std::string bodyOf(const std::string& reply) {
  const auto start = reply.find("\r\n\r\n");
  return start == std::string::npos ? std::string() : reply.substr(start + 4);
}

// Request line and headers; the body, if any, is the caller's to send.
std::string head(std::string_view method, std::string_view target, std::string_view headers) {
  std::string out(method);
  out.append(" ").append(target).append(" HTTP/1.1\r\n").append(headers);
  out.append("Connection: close\r\n\r\n");
  return out;
}

std::string invokeRequest(const ServedInstance& served, const std::string& body) {
  return head("POST", "/api/invoke",
              "Host: " + served.host() + "\r\nX-Vorlent-Token: " + served.token() +
                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n") +
         body;
}

TEST(ServeServer, AnUploadArrivesAsItsBytesWithItsName) {
  const ServedInstance served;
  // Bytes JSON would have to escape, and a name that needs percent-decoding.
  const std::string body = std::string("a\"b\\c\n") + '\x01' + "\xc3\xa9";
  const std::string reply = roundTrip(
      served, head("POST", "/api/upload?name=my%20file.json",
                   "Host: " + served.host() + "\r\nX-Vorlent-Token: " + served.token() +
                       "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n") +
                  body);
  ASSERT_EQ(statusLine(reply), "HTTP/1.1 200 OK");
  // Parsed values are compared, not text, so the reply is free in how it escapes the control byte
  // or the accented letter.
  EXPECT_EQ(nlohmann::ordered_json::parse(bodyOf(reply)),
            (nlohmann::ordered_json{{"ok", true},
                                    {"value", {{"name", "my file.json"}, {"bytes", body}}}}));

  const std::string nameless =
      roundTrip(served, head("POST", "/api/upload",
                             "Host: " + served.host() + "\r\nX-Vorlent-Token: " +
                                 served.token() + "\r\nContent-Length: 0\r\n"));
  EXPECT_EQ(statusLine(nameless), "HTTP/1.1 400 Bad Request");
}

TEST(ServeServer, RefusesOnTheHeadersWithoutWaitingForTheBody) {
  const ServedInstance served;
  const std::string host = "Host: " + served.host() + "\r\n";
  const std::string token = "X-Vorlent-Token: " + served.token() + "\r\n";
  // 256 MiB are announced and never sent. Cases that combine this with another fault expect 403,
  // 400 or 405 and not 413, so those checks have to come before the size check.
  const std::string huge = "Content-Length: 268435456\r\n";
  // 1,048,577, the smallest length that must be refused.
  const std::string overLimit = "Content-Length: " + std::to_string(kBodyLimit + 1) + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"no token", head("POST", "/api/invoke", host + huge), "HTTP/1.1 403 Forbidden"},
      {"foreign Host", head("POST", "/api/invoke", "Host: evil.example\r\n" + token + huge),
       "HTTP/1.1 403 Forbidden"},
      {"no Host", head("POST", "/api/invoke", token + huge), "HTTP/1.1 400 Bad Request"},
      {"foreign Origin",
       head("POST", "/api/invoke", host + token + "Origin: http://evil.example\r\n" + huge),
       "HTTP/1.1 403 Forbidden"},
      {"token only in a cookie",
       head("POST", "/api/invoke",
            host + "Cookie: vorlent_token_" + std::to_string(served.port()) + "=" + served.token() +
                "\r\n" + huge),
       "HTTP/1.1 403 Forbidden"},
      {"wrong token", head("POST", "/api/invoke", host + "X-Vorlent-Token: 00\r\n" + huge),
       "HTTP/1.1 403 Forbidden"},
      {"events without token", head("GET", "/api/events", host), "HTTP/1.1 403 Forbidden"},
      {"a body past the limit", head("POST", "/api/invoke", host + token + overLimit),
       "HTTP/1.1 413 Request Entity Too Large"},
      {"invoke by GET", head("GET", "/api/invoke", host + token + huge),
       "HTTP/1.1 405 Method Not Allowed"},
      {"a page posted to", head("POST", "/", host + huge), "HTTP/1.1 405 Method Not Allowed"},
  };
  for (const Case& c : cases) {
    const std::string reply = roundTrip(served, c.request);
    EXPECT_EQ(statusLine(reply), c.status) << c.what;
  }
  const std::string tooLarge = roundTrip(served, head("POST", "/api/invoke", host + token + huge));
  EXPECT_EQ(bodyOf(tooLarge), "Request body too large: the limit is 1 MiB");
}

// A chunk is its size in hexadecimal, a line break, the data and another line break. The 30-byte
// call below becomes "1e", the call, and a line break. The closing "0" chunk is left to the
// caller.
std::string chunked(std::string_view data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return std::string(size) + std::string(data) + "\r\n";
}

TEST(ServeServer, CountsAChunkedBodyAgainstTheLimit) {
  const ServedInstance served;
  const std::string headers =
      head("POST", "/api/invoke",
           "Host: " + served.host() + "\r\nX-Vorlent-Token: " + served.token() +
               "\r\nTransfer-Encoding: chunked\r\n");

  const std::string call = R"({"name":"echo","args":{"a":1}})";
  const std::string small = roundTrip(served, headers + chunked(call) + "0\r\n\r\n");
  EXPECT_EQ(statusLine(small), "HTTP/1.1 200 OK");
  EXPECT_EQ(bodyOf(small), R"({"ok":true,"value":{"a":1}})");

  // The byte past the limit comes last, so the server has read all that was sent when it
  // answers and closes.
  Connection connection(served.port());
  ASSERT_TRUE(connection.connected());
  // Exactly the limit, which must still be accepted. No closing chunk is ever sent, so the 413 has
  // to come from counting bytes as they arrive, not from reaching the end of the body.
  connection.send(headers + chunked(std::string(kBodyLimit, ' ')));
  connection.send(chunked("x"));
  EXPECT_EQ(statusLine(connection.receiveAll()), "HTTP/1.1 413 Request Entity Too Large");
}

TEST(ServeServer, TheTokenNeverBecomesACookie) {
  const ServedInstance served;
  const std::string host = "Host: " + served.host() + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"the page opened with the token", head("GET", "/?token=" + served.token(), host),
       "HTTP/1.1 200 OK"},
      {"the page without it", head("GET", "/", host), "HTTP/1.1 200 OK"},
      {"an unknown page path", head("GET", "/settings/x", host), "HTTP/1.1 200 OK"},
      {"a command", invokeRequest(served, R"({"name":"echo"})"), "HTTP/1.1 200 OK"},
  };
  for (const Case& c : cases) {
    const std::string reply = roundTrip(served, c.request);
    EXPECT_EQ(statusLine(reply), c.status) << c.what;
    // Only the part before the blank line is searched, so the page's own text cannot affect the
    // result. Header names are case-insensitive, hence the lower-casing.
    const std::string headers = lowerCase(reply.substr(0, reply.find("\r\n\r\n")));
    EXPECT_EQ(headers.find("set-cookie"), std::string::npos) << c.what;
  }
}

TEST(ServeServer, DeepJsonIsRefusedAndTheHostKeepsServing) {
  const ServedInstance served;
  // The request comes to about 100 KB, far below the 1 MiB limit, so it is refused for its depth
  // and not for its size.
  constexpr int kLevels = 50000;
  const std::string deep = R"({"name":"echo","args":{"a":)" + std::string(kLevels, '[') +
                           std::string(kLevels, ']') + "}}";
  const std::string refused = roundTrip(served, invokeRequest(served, deep));
  EXPECT_EQ(statusLine(refused), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(bodyOf(refused), "JSON nested more than 1024 levels deep is refused");

  // Sent to the same instance after the refusal, so it also shows that the server survived the
  // deep text.
  const std::string nested = R"({"name":"echo","args":{"a":[[[1]]]}})";
  const std::string reply = roundTrip(served, invokeRequest(served, nested));
  EXPECT_EQ(bodyOf(reply), R"({"ok":true,"value":{"a":[[[1]]]}})");
}

}  // namespace
}  // namespace vorlent::serve

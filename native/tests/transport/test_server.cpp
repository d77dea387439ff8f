/*
 * Runs two plain HTTP servers and one TLS server on loopback, with the same routes on each, and
 * hands tests the URLs to reach them. A global test environment calls start() before the first
 * test and stop() after the last, so ports and URLs mean something only in between. Handlers run
 * on the servers' worker threads and share one Stalls object, where they count tagged requests and
 * wait. Tests read those counts through TestServer, using a fresh tag from newTag() to keep their
 * numbers apart. Stopping first wakes the stalled handlers, then stops the servers, then joins
 * their threads.
 */
#include "transport/test_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base64.h"
#include "transport/server_thread.h"

namespace vorlent::transport::testing {

namespace {

using nlohmann::ordered_json;
using std::chrono::milliseconds;

// Handlers that stall wait here, so stopping the servers never waits for them. Requests may carry
// a `tag` query parameter; what happened to the tagged requests tells a test what the server saw.
struct Stalls {
  std::mutex mutex;
  std::condition_variable changed;
  // Set once, under the mutex, by TestServer::stop() and not reset; from then on both waits below
  // return at once.
  bool stopping = false;
  std::map<std::string, int, std::less<>> arrived;  // by tag: requests that reached their stall
  std::map<std::string, int, std::less<>> ended;    // by tag: stalls that ran their full time

  // True when the whole duration passed, false when the servers began to stop.
  bool waitFor(milliseconds duration) {
    std::unique_lock lock(mutex);
    // wait_for returns the predicate's final value, so true means stopping and the result is
    // negated. count() notifies the same condition variable, so a stalled handler may wake early;
    // the predicate sends it back to sleep for the time that remains.
    return !changed.wait_for(lock, duration, [this] { return stopping; });
  }

  // `counts` must be one of this object's own maps, because the mutex taken here is what guards
  // them. A tag seen for the first time starts at zero.
  void count(std::map<std::string, int, std::less<>>& counts, const std::string& tag) {
    {
      const std::lock_guard lock(mutex);
      ++counts[tag];
    }
    // Wakes waitForArrivals(), whose condition may now hold; the lock is already released, so a
    // woken thread can take it at once.
    changed.notify_all();
  }

  int counted(const std::map<std::string, int, std::less<>>& counts, std::string_view tag) {
    const std::lock_guard lock(mutex);
    // The maps' std::less<> lets a string_view be looked up without building a string. Unlike
    // operator[], find() leaves an unknown tag out of the map.
    const auto it = counts.find(tag);
    return it == counts.end() ? 0 : it->second;
  }

  // The limit only guards against a hang: whatever is awaited happens in far less time.
  bool waitForArrivals(std::string_view tag, int count) {
    std::unique_lock lock(mutex);
    // Stopping ends the wait but does not count as success, hence the second check, made while the
    // lock is still held. With count 2, the first arrival leaves the caller asleep and the second
    // one wakes it with true; a timeout gives false.
    return changed.wait_for(lock, std::chrono::seconds(10), [&] {
      const auto it = arrived.find(tag);
      return stopping || (it != arrived.end() && it->second >= count);
    }) && !stopping;
  }
};

Stalls& stalls() {
  static Stalls instance;
  return instance;
}

// A 1x1 transparent PNG.
const std::string& pngBytes() {
  static const std::string bytes = [] {
    const unsigned char raw[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The size is passed because the data contains zero bytes, at which a plain C string
    // conversion would end.
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
  }();
  return bytes;
}

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 0x7F can be, so it goes
  // through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What the request looked like on arrival.
void echo(const httplib::Request& request, httplib::Response& response) {
  ordered_json out = ordered_json::object();
  out["method"] = request.method;
  out["path"] = request.path;
  out["target"] = request.target;
  ordered_json headers = ordered_json::object();
  for (const auto& [name, value] : request.headers) {
    // The server's own bookkeeping, not something the client sent.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    // push_back turns the missing entry into an array, so a header's value is an array even when
    // sent once. "X-A: 1" and "x-a: 2" both land under "x-a" as ["1", "2"].
    headers[lower(name)].push_back(value);
  }
  out["headers"] = headers;
  // Bodies may hold any bytes, which a JSON string cannot carry; base64 lets a test compare them
  // exactly.
  out["bodyBase64"] = platform::base64Encode(request.body);
  ordered_json files = ordered_json::array();
  for (const auto& [name, file] : request.files) {
    files.push_back({{"name", file.name},
                     {"filename", file.filename},
                     {"contentType", file.content_type},
                     {"contentBase64", platform::base64Encode(file.content)}});
  }
  out["files"] = files;
  // Paths and header values may contain invalid UTF-8, on which dump() throws by default; the
  // replace handler substitutes U+FFFD instead.
  response.set_content(out.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                       "application/json");
}

void redirect(const httplib::Request& request, httplib::Response& response) {
  const int status =
      request.has_param("status") ? std::stoi(request.get_param_value("status")) : 302;
  response.status = status;
  // `to` goes out as given, relative or absolute. A target with a query of its own must be
  // percent-encoded, or its "&" would end the parameter.
  response.set_header("Location", request.get_param_value("to"));
  response.set_content("redirecting", "text/plain");
}

void bigBody(const httplib::Request& request, httplib::Response& response) {
  const auto size = static_cast<std::size_t>(std::stoull(request.get_param_value("size")));
  const std::string type =
      request.has_param("type") ? request.get_param_value("type") : "application/json";
  // The providers run after this handler has returned, so they share ownership of the buffer
  // instead of referring to a local.
  const auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
  if (request.get_param_value("length") == "1") {
    // With length=1 the size is announced in Content-Length and the library asks again until it is
    // reached. For size 100000 the first call writes 65536 bytes and the second the remaining
    // 34464.
    response.set_content_provider(
        size, type, [chunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          (void)offset;
          return sink.write(chunk->data(), std::min(length, chunk->size()));
        });
    return;
  }
  // Without a length the provider must find the end itself. For size 100000 it writes 65536, then
  // 34464, and the third call reports done; size 0 is done on the first call. The counter is on
  // the heap because the lambda's own captures are const.
  auto sent = std::make_shared<std::size_t>(0);
  response.set_chunked_content_provider(
      type, [chunk, sent, size](std::size_t, httplib::DataSink& sink) {
        if (*sent >= size) {
          sink.done();
          return true;
        }
        const std::size_t length = std::min(chunk->size(), size - *sent);
        *sent += length;
        return sink.write(chunk->data(), length);
      });
}

void addRoutes(httplib::Server& server) {
  server.Get("/echo", echo);
  server.Post("/echo", echo);
  server.Put("/echo", echo);
  server.Patch("/echo", echo);
  server.Delete("/echo", echo);
  server.Options("/echo", echo);
  // Below /echo too, for requests that carry something in their path.
  server.Get(R"(/echo/.+)", echo);
  // The pattern must match the whole path, so at least one character has to follow "/echo/". Only
  // GET and POST are served there.
  server.Post(R"(/echo/.+)", echo);

  server.Get("/redirect", redirect);
  server.Post("/redirect", redirect);
  server.Put("/redirect", redirect);
  server.Get(R"(/chain/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    response.status = 302;
    // /chain/3 leads to /chain/2, /chain/1 and then /echo, so the number is the count of redirects
    // before the answer; 0 behaves like 1.
    response.set_header("Location", left <= 1 ? "/echo" : "/chain/" + std::to_string(left - 1));
  });
  // Relative locations, so resolution is part of the loop.
  server.Get("/loop/a", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", "b");
  });
  server.Get("/loop/b", [](const httplib::Request&, httplib::Response& response) {
    response.status = 301;
    response.set_header("Location", "/loop/a");
  });

  server.Get("/set-cookie", [](const httplib::Request&, httplib::Response& response) {
    // set_header adds a header rather than replacing one of the same name, so both cookies go out
    // on separate lines.
    response.set_header("Set-Cookie", "a=1; Path=/");
    response.set_header("Set-Cookie", "b=2; HttpOnly");
    response.set_content("{}", "application/json");
  });
  server.Get("/headers", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Multi", "one");
    response.set_header("X-Multi", "two");
    response.set_header("X-Mixed-Case", "kept");
    response.set_header("Content-Security-Policy", "default-src 'none'");
    response.set_header("Content-Security-Policy-Report-Only", "default-src 'none'");
    response.set_header("X-Vorlent-Token", "internal");
    response.set_header("Link", "<vorlent://app/index.html>; rel=preload");
    response.set_content("ok", "text/plain");
  });
  server.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    response.set_content("status body", "text/plain");
  });

  server.Get("/slow", [](const httplib::Request& request, httplib::Response& response) {
    const std::string tag = request.get_param_value("tag");
    // Counted before the stall, so a test can wait for the arrival and then act while the request
    // is still pending. The stall does not watch the connection: `ended` rises even if the client
    // has left meanwhile.
    stalls().count(stalls().arrived, tag);
    if (stalls().waitFor(milliseconds(std::stoi(request.get_param_value("ms"))))) {
      stalls().count(stalls().ended, tag);
    }
    response.set_content("done", "text/plain");
  });
  server.Get("/never", [](const httplib::Request& request, httplib::Response& response) {
    const std::string tag = request.get_param_value("tag");
    stalls().count(stalls().arrived, tag);
    // The stall lasts five seconds, not forever, so a test's own timeout must be shorter or it
    // will receive "too late".
    if (stalls().waitFor(milliseconds(5000))) stalls().count(stalls().ended, tag);
    response.set_content("too late", "text/plain");
  });
  server.Get("/stall-body", [](const httplib::Request& request, httplib::Response& response) {
    const std::string tag = request.get_param_value("tag");
    response.set_chunked_content_provider("application/octet-stream",
                                          [tag](std::size_t offset, httplib::DataSink& sink) {
                                            // The first call has offset 0 and sends 1024 bytes;
                                            // only then is the arrival counted, so a waiting test
                                            // knows part of the body was written. The next call
                                            // has offset 1024, stalls, and returns false, which
                                            // drops the connection without a final chunk: the body
                                            // never completes.
                                            if (offset == 0) {
                                              const std::string first(1024, 'a');
                                              if (!sink.write(first.data(), first.size()))
                                                return false;
                                              stalls().count(stalls().arrived, tag);
                                              return true;
                                            }
                                            if (stalls().waitFor(milliseconds(5000)))
                                              stalls().count(stalls().ended, tag);
                                            return false;
                                          });
  });
  // Answers once `n` requests with the same tag have arrived: "together" when they all were
  // there at once, "alone" when the others never came.
  server.Get("/together", [](const httplib::Request& request, httplib::Response& response) {
    const std::string tag = request.get_param_value("tag");
    stalls().count(stalls().arrived, tag);
    // The request's own arrival is included: with n=3 two requests wait and the third releases
    // them. Counts are never cleared, so a reused tag would answer "together" too early.
    const bool met = stalls().waitForArrivals(tag, std::stoi(request.get_param_value("n")));
    response.set_content(met ? "together" : "alone", "text/plain");
  });

  server.Get("/big", bigBody);
  server.Get("/png", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(pngBytes(), "image/png");
  });
  server.Get("/attachment", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", "attachment; filename=\"r.csv\"");
    response.set_content("a,b\n1,2\n", "text/csv");
  });
  server.Get("/bad-utf8", [](const httplib::Request&, httplib::Response& response) {
    // 0xFF is never valid in UTF-8, and E2 82 is a three-byte sequence cut off before its last
    // byte.
    response.set_content(std::string("ok \xFF end \xE2\x82"), "text/plain");
  });
  server.Get("/bom", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string("\xEF\xBB\xBF{\"a\":1}"), "application/json");
  });
}

// A fresh key and a self-signed certificate for the name localhost (not for 127.0.0.1), so a
// test can tell an untrusted certificate from a wrong host name.
struct SelfSigned {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;

  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows the extension
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago, which tolerates small clock differences, until an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // This points into the certificate, so adding an entry changes the subject in place, and the
    // pointer must not be freed. Using the same name as issuer makes the certificate self-issued.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* names =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "DNS:localhost");
    // The certificate stores its own copy, so the extension is freed here.
    X509_add_ext(cert, names, -1);
    X509_EXTENSION_free(names);
    // Signing comes last because the signature covers the fields set above.
    X509_sign(cert, key, EVP_sha256());
  }
  SelfSigned(const SelfSigned&) = delete;
  SelfSigned& operator=(const SelfSigned&) = delete;
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

// Members are built in order, so `identity` must stay ahead of `tls`, which takes its certificate
// and key. The threads must be joined before destruction, since destroying a joinable std::thread
// terminates the program.
struct Servers {
  httplib::Server main;
  httplib::Server other;
  SelfSigned identity;
  httplib::SSLServer tls{identity.cert, identity.key};
  std::thread mainThread;
  std::thread otherThread;
  std::thread tlsThread;
};

Servers& servers() {
  static Servers instance;
  return instance;
}

// Everything is configured before startServerThread(), which starts the accept loop and returns
// the port once a request has been answered.
int listenOn(httplib::Server& server, std::thread& thread) {
  // Handlers that stall hold a worker each; give the pool room for them.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server.set_keep_alive_max_count(1000);
  // Headers and body leave in separate writes; without this every reply waits for a delayed ACK.
  server.set_tcp_nodelay(true);
  addRoutes(server);
  return startServerThread(server, thread);
}

// Binding to port 0 lets the system choose a free port, and getsockname() tells which. The socket
// never listens and is closed, so nothing of this program answers there.
int unusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TestServer::get().start(); }
  void TearDown() override { TestServer::get().stop(); }
};

// The initialiser registers the environment before main() runs the tests. The test framework takes
// ownership of it, so it is not deleted here.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

TestServer& TestServer::get() {
  static TestServer instance;
  return instance;
}

void TestServer::start() {
  // A proxy from the environment must not come between the tests and their loopback servers.
  ::setenv("no_proxy", "*", 1);
  ::setenv("NO_PROXY", "*", 1);
  port_ = listenOn(servers().main, servers().mainThread);
  otherPort_ = listenOn(servers().other, servers().otherThread);
  tlsPort_ = listenOn(servers().tls, servers().tlsThread);
  closedPort_ = unusedPort();
}

void TestServer::stop() {
  {
    // Setting the flag under the mutex keeps a handler from checking it, missing the notification
    // and then sleeping its full time. A server's thread ends only after its workers have, so a
    // stalled handler would hold up the joins below.
    const std::lock_guard lock(stalls().mutex);
    stalls().stopping = true;
  }
  stalls().changed.notify_all();
  servers().main.stop();
  servers().other.stop();
  servers().tls.stop();
  servers().mainThread.join();
  servers().otherThread.join();
  servers().tlsThread.join();
}

std::string TestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string TestServer::otherUrl(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(otherPort_) + std::string(path);
}

std::string TestServer::hostUrl(std::string_view host, std::string_view path) const {
  return "http://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

std::string TestServer::tlsUrl(std::string_view host, std::string_view path) const {
  return "https://" + std::string(host) + ":" + std::to_string(tlsPort_) + std::string(path);
}

std::string TestServer::newTag() {
  // Atomic, so tests may ask from several threads and still get distinct tags: "t0", "t1" and so
  // on.
  static std::atomic<int> next{0};
  return "t" + std::to_string(next.fetch_add(1));
}

int TestServer::arrivals(std::string_view tag) const {
  return stalls().counted(stalls().arrived, tag);
}

int TestServer::stallsEnded(std::string_view tag) const {
  return stalls().counted(stalls().ended, tag);
}

bool TestServer::waitForArrivals(std::string_view tag, int count) const {
  return stalls().waitForArrivals(tag, count);
}

}  // namespace vorlent::transport::testing

/*
 * Answers HTTP requests on the loopback interface with two JSON bodies built once and kept in
 * memory. The constructor registers the handlers and binds a port before its thread starts to
 * listen, then waits until the server runs, so clients can connect at once. The destructor stops
 * the server first, which lets the thread end and be joined.
 */
#include "loopback_server.h"

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace vorlent::bench {

namespace {

// A JSON array of small objects, padded to exactly `size` bytes.
std::string jsonDocument(std::size_t size) {
  std::string out = "[";
  int index = 0;
  // The 64 bytes kept free leave room for the closing filler string, which needs at least 4. The
  // size must exceed 65, or no object precedes the comma.
  while (out.size() + 64 < size) {
    if (index > 0) out += ",";
    out += "{\"id\":" + std::to_string(index) + ",\"name\":\"item " + std::to_string(index) +
           "\",\"ok\":true}";
    ++index;
  }
  out += ",\"";
  out.append(size - out.size() - 2, 'x');
  out += "\"]";
  return out;
}

// Served from memory through a content provider, which keeps the server from compressing it:
// both clients then receive the same bytes.
void serve(httplib::Server& server, const std::string& path, std::string body) {
  // The provider runs after the handler has returned, so the lambdas keep the body alive through
  // the shared pointer.
  auto shared = std::make_shared<const std::string>(std::move(body));
  server.Get(path, [shared](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(
        shared->size(), "application/json",
        [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(shared->data() + offset, length);
        });
  });
}

}  // namespace

struct LoopbackServer::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

LoopbackServer::LoopbackServer() : state_(std::make_unique<State>()) {
  httplib::Server& server = state_->server;
  server.set_keep_alive_max_count(1'000'000);
  server.set_tcp_nodelay(true);
  serve(server, "/json1k", jsonDocument(1024));
  serve(server, "/json20m", jsonDocument(20 * 1000 * 1000));
  state_->port = server.bind_to_any_port("127.0.0.1");
  state_->thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  state_->server.stop();
  state_->thread.join();
}

int LoopbackServer::port() const {
  return state_->port;
}

}  // namespace vorlent::bench

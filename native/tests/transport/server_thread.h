#pragma once

// A cpp-httplib server on a thread of its own, for tests that talk to it over loopback.
#include <httplib.h>

#include <thread>

namespace vorlent::transport::testing {

// Binds the server to a free loopback port, runs it on `thread` and returns the port once the
// server has answered a first request. Clients could connect earlier (the socket listens from
// the bind on), but stop() does nothing to a server whose loop has not started yet, and the
// thread would then never end; an answer shows the loop runs.
inline int startServerThread(httplib::Server& server, std::thread& thread) {
  const int port = server.bind_to_any_port("127.0.0.1");
  thread = std::thread([&server] { server.listen_after_bind(); });
  if (dynamic_cast<httplib::SSLServer*>(&server) != nullptr) {
    httplib::SSLClient probe("127.0.0.1", port);
    probe.enable_server_certificate_verification(false);
    (void)probe.Get("/");
  } else {
    httplib::Client probe("127.0.0.1", port);
    (void)probe.Get("/");
  }
  return port;
}

}  // namespace vorlent::transport::testing

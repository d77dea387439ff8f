#pragma once

// A loopback HTTP server with fixed JSON documents, for measuring clients against it:
// /json1k (1 KB) and /json20m (20 MB), both with a content-length and never compressed.
#include <memory>

namespace vorlent::bench {

class LoopbackServer {
 public:
  LoopbackServer();  // listening on 127.0.0.1, a port the OS picks
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] int port() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorlent::bench

#pragma once

// The loopback HTTP servers the transport tests talk to: started once for the whole test
// binary, on ports the OS picks. A second server on another port gives a second origin.
#include <string>
#include <string_view>

namespace vorlent::transport::testing {

class TestServer {
 public:
  // The running servers; started by the test environment before the first test.
  static TestServer& get();

  [[nodiscard]] std::string url(std::string_view path) const;
  [[nodiscard]] std::string otherUrl(std::string_view path) const;
  // The first server under another name for the same address: another origin.
  [[nodiscard]] std::string hostUrl(std::string_view host, std::string_view path) const;
  // HTTPS with a self-signed certificate issued for the name localhost only.
  [[nodiscard]] std::string tlsUrl(std::string_view host, std::string_view path) const;
  // A loopback port nobody listens on.
  [[nodiscard]] int closedPort() const { return closedPort_; }

  // A tag no request has carried yet. Requests to /slow, /never, /stall-body and /together
  // take it as `tag=` in the query; the server counts them by tag.
  [[nodiscard]] static std::string newTag();
  // How many tagged requests have reached their stall (for /stall-body: sent their first bytes).
  [[nodiscard]] int arrivals(std::string_view tag) const;
  // How many tagged stalls ran their full time instead of being cut short by a stop.
  [[nodiscard]] int stallsEnded(std::string_view tag) const;
  // Until `count` tagged requests have arrived; false only when they never do.
  [[nodiscard]] bool waitForArrivals(std::string_view tag, int count) const;

  void start();
  void stop();

 private:
  int port_ = 0;
  int otherPort_ = 0;
  int tlsPort_ = 0;
  int closedPort_ = 0;
};

}  // namespace vorlent::transport::testing

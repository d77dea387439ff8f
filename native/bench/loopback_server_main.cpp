// Runs the benchmark's loopback server until standard input closes, printing its port first,
// so that scripts can point other clients at the very same server.
#include <iostream>
#include <string>

#include "loopback_server.h"

int main() {
  const vorlent::bench::LoopbackServer server;
  std::cout << server.port() << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}

// The counterpart of bench/io_vs_npm/bench.mjs: the same inputs, the same work with Vorlent's
// readers. Each cURL block is parsed on its own, as the npm library is called per command; the
// Postman collection takes the path of a user's file import: its text, the format detected,
// converted into a collection of records, and the records freed again.
// Prints one JSON line with the best of several runs, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "io/curl_import.h"
#include "io/format_detection.h"
#include "io/native_formats.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> blocks(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

template <typename Work>
double best(int runs, Work work) {
  double min = std::numeric_limits<double>::infinity();
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    min = std::min(min, took.count());
  }
  return min;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vorlent_io_bench DIR [RUNS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::vector<std::string> commands = blocks(readFile(dir + "/commands.curl"));
  const std::string collectionText = readFile(dir + "/collection.postman.json");

  int parsed = 0;
  const double curlMs = best(runs, [&] {
    parsed = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (vorlent::io::parseCurlCommand(commands[i], static_cast<int>(i) + 1).ok()) ++parsed;
    }
  });

  std::size_t requests = 0;
  const double postmanMs = best(runs, [&] {
    auto imported = vorlent::io::convertImport(collectionText, vorlent::io::format::unknown);
    requests = 0;
    if (!imported || imported->format != vorlent::io::format::postman) return;
    for (const auto& folder : imported->collection.items) {
      requests += std::get<vorlent::model::Folder>(folder).items.size();
    }
  });

  std::printf("{\"curlMs\":%.3f,\"parsed\":%d,\"postmanMs\":%.3f,\"requests\":%zu}\n", curlMs,
              parsed, postmanMs, requests);
  return 0;
}

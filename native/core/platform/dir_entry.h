#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vorlent::platform {

// One entry of a directory listing as the page receives it.
struct DirEntry {
  std::string name;
  std::string path;
  bool isDir = false;
};

// Keys are name, path, is_dir in that order; is_dir keeps its snake case on the wire. The name
// is the one nlohmann's lookup expects.
// NOLINTNEXTLINE(readability-identifier-naming)
void to_json(nlohmann::ordered_json& j, const DirEntry& e);

}  // namespace vorlent::platform

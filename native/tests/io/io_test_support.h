#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "model/collection.h"

namespace vorlent::io::testing {

inline std::string readDataFile(std::string_view relative) {
  std::ifstream in(std::filesystem::path(VORLENT_TEST_DATA_DIR) / "io" / relative,
                   std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The first saved request of that name anywhere in the tree, or null.
inline const model::SavedRequest* findRequest(const std::vector<model::TreeItem>& items,
                                              std::string_view name) {
  for (const model::TreeItem& item : items) {
    if (const auto* request = std::get_if<model::SavedRequest>(&item)) {
      if (request->name == name) return request;
    } else if (const auto* found = findRequest(std::get<model::Folder>(item).items, name)) {
      return found;
    }
  }
  return nullptr;
}

// The tree as JSON with every id removed, to compare shapes.
inline nlohmann::ordered_json withoutIds(nlohmann::ordered_json json) {
  if (json.is_object()) {
    json.erase("id");
    for (auto& [key, value] : json.items()) value = withoutIds(value);
  } else if (json.is_array()) {
    for (auto& value : json) value = withoutIds(value);
  }
  return json;
}

}  // namespace vorlent::io::testing

/*
 * Builds the JSON object for one directory entry; ordered_json keeps keys in insertion order.
 */
#include "platform/dir_entry.h"

namespace vorlent::platform {

// NOLINTNEXTLINE(readability-identifier-naming)
void to_json(nlohmann::ordered_json& j, const DirEntry& e) {
  j = nlohmann::ordered_json::object();
  j["name"] = e.name;
  j["path"] = e.path;
  j["is_dir"] = e.isDir;
}

}  // namespace vorlent::platform

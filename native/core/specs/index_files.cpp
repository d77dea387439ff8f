#include "specs/index_files.h"

#include "platform/file_commands.h"

namespace vorlent::specs {

Status writeIndexFile(const std::filesystem::path& dataDir, const Json& index) {
  const auto* id = textMember(index, "id");
  if (id == nullptr || id->empty()) return Status::failure("Index has no id");
  auto folder = dataDir / kIndexFolder;
  // An existing folder is fine; a real failure shows up as the write's own error below.
  (void)platform::createDir(folder.string());
  return platform::writeFile((folder / (*id + ".json")).string(), dumpJson(index, 2));
}

Result<Json> readIndexFile(const std::filesystem::path& dataDir, const std::string& indexPath) {
  std::filesystem::path relative(indexPath);
  auto normal = relative.lexically_normal();
  if (relative.is_absolute() || normal.empty() || *normal.begin() != kIndexFolder ||
      normal.filename().empty() || normal.string().find("..") != std::string::npos) {
    return Result<Json>::failure("Invalid index path: " + indexPath);
  }
  auto text = platform::readFile((dataDir / normal).string());
  if (!text) return Result<Json>::failure(text.message());
  try {
    Json index = Json::parse(*text);
    if (!index.is_object()) return Result<Json>::failure("Index file is not a JSON object");
    return index;
  } catch (const std::exception&) {
    return Result<Json>::failure("Index file is not valid JSON");
  }
}

Result<Json> IndexCache::load(const std::string& specId, const std::string& indexPath) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(specId); it != entries_.end()) return it->second;
  auto index = readIndexFile(dataDir_, indexPath);
  if (!index) {
    return Result<Json>::failure(index.message().empty() ? "Failed to load spec index"
                                                         : index.message());
  }
  entries_[specId] = *index;
  return index;
}

void IndexCache::put(const std::string& specId, Json index) {
  std::lock_guard lock(mutex_);
  entries_[specId] = std::move(index);
}

void IndexCache::forget(const std::string& specId) {
  std::lock_guard lock(mutex_);
  entries_.erase(specId);
}

}  // namespace vorlent::specs

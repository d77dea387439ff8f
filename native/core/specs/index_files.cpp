/*
 * Stores spec indexes as JSON files and keeps loaded ones in memory. Writing streams the
 * serializer's text through a fixed buffer; reading checks the path before it touches the disk.
 * IndexCache puts one mutex around its map and hands out shared pointers that keep a whole entry
 * alive. A replaced or forgotten entry is therefore freed only when its last reader lets go.
 */
#include "specs/index_files.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/file_commands.h"

namespace vorlent::specs {

namespace {

// Hands the serializer's output to the file in fixed pieces, so that dumping a big index never
// holds its whole text. After a failed write the rest is dropped and the failure kept.
class PieceOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit PieceOutput(const platform::WritePiece& write) : write_(write) {}

  void write_character(char c) override {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }

  // Text longer than the free space is split: 100000 bytes into an empty 65536-byte buffer fill
  // it, flush it and leave 34464 bytes waiting.
  void write_characters(const char* s, std::size_t length) override {
    while (length > 0) {
      if (used_ == buffer_.size()) flush();
      const std::size_t n = std::min(length, buffer_.size() - used_);
      std::copy_n(s, n, buffer_.data() + used_);
      used_ += n;
      s += n;
      length -= n;
    }
  }

  // Must be called after the dump, since the last partly filled buffer is written only here.
  Status finish() {
    flush();
    return status_;
  }

 private:
  void flush() {
    if (used_ > 0 && status_) status_ = write_(std::string_view(buffer_.data(), used_));
    // Reset even after a failure, so the serializer can run to its end without the buffer
    // overflowing.
    used_ = 0;
  }

  const platform::WritePiece& write_;
  std::array<char, std::size_t{64} * 1024> buffer_{};
  std::size_t used_ = 0;
  Status status_ = okStatus();
};

}  // namespace

Status writeIndexFile(const std::filesystem::path& dataDir, const Json& index) {
  const auto* id = textMember(index, "id");
  if (id == nullptr || id->empty()) return Status::failure("Index has no id");
  auto folder = dataDir / kIndexFolder;
  // An existing folder is fine; a real failure shows up as the write's own error below.
  (void)platform::createDir(folder.string());
  // The same text as dumpJson(index, 2).
  return platform::writeFileInPieces(
      (folder / (*id + ".json")).string(), [&index](const platform::WritePiece& write) {
        // The serializer takes a shared adapter; this copy of the pointer is kept so that finish()
        // can be called afterwards.
        auto output = std::make_shared<PieceOutput>(write);
        nlohmann::detail::serializer<Json> serializer(output, ' ', Json::error_handler_t::replace);
        // Pretty-printed, non-ASCII text left unescaped, two spaces per level. The replace handler
        // above turns ill-formed UTF-8 into U+FFFD, where the strict one would throw in mid-file.
        serializer.dump(index, true, false, 2);
        return output->finish();
      });
}

Result<Json> readIndexFile(const std::filesystem::path& dataDir, const std::string& indexPath) {
  std::filesystem::path relative(indexPath);
  auto normal = relative.lexically_normal();
  // Tested after normalising: `spec-index/../secrets.json` becomes `secrets.json`, whose first
  // part is not the index folder. `spec-index/` fails for want of a file name, and two dots in a
  // row are refused even inside a name.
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

// The caller must hold mutex_. A cached spec ignores indexPath, and a failed read is not stored,
// so the next call tries the file again.
Result<std::shared_ptr<IndexCache::Entry>> IndexCache::entry(const std::string& specId,
                                                             const std::string& indexPath) {
  if (auto it = entries_.find(specId); it != entries_.end()) return it->second;
  auto index = readIndexFile(dataDir_, indexPath);
  if (!index) {
    return Result<std::shared_ptr<Entry>>::failure(
        index.message().empty() ? "Failed to load spec index" : index.message());
  }
  auto loaded = std::make_shared<Entry>(std::move(*index));
  entries_[specId] = loaded;
  return loaded;
}

Result<std::shared_ptr<const Json>> IndexCache::load(const std::string& specId,
                                                     const std::string& indexPath) {
  std::lock_guard lock(mutex_);
  auto found = entry(specId, indexPath);
  if (!found) return Result<std::shared_ptr<const Json>>::failure(found.message());
  const auto& held = *found;
  // Points at the index but shares ownership of the entry around it.
  return std::shared_ptr<const Json>(held, &held->index);
}

Result<std::shared_ptr<const OperationSearch>> IndexCache::searcher(
    const std::string& specId, const std::string& indexPath) {
  std::lock_guard lock(mutex_);
  auto found = entry(specId, indexPath);
  if (!found) return Result<std::shared_ptr<const OperationSearch>>::failure(found.message());
  const auto& held = *found;
  // Built under the lock, so two first searches cannot both create it. It refers to the index in
  // the same entry, which stays at one address behind its shared pointer.
  if (!held->search) held->search.emplace(held->index);
  return std::shared_ptr<const OperationSearch>(held, &*held->search);
}

void IndexCache::put(const std::string& specId, Json index) {
  std::lock_guard lock(mutex_);
  // Makes a new entry instead of assigning into the old one, whose index and search may still be
  // in use.
  entries_[specId] = std::make_shared<Entry>(std::move(index));
}

void IndexCache::forget(const std::string& specId) {
  std::lock_guard lock(mutex_);
  // Drops only the copy in memory; the file stays.
  entries_.erase(specId);
}

}  // namespace vorlent::specs

#include "platform/kv_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix_io.h"
#include "platform/utf8.h"

namespace vorlent::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxWriteAttempts = 3;
constexpr std::array<std::chrono::milliseconds, kMaxWriteAttempts - 1> kRetryWaits = {
    std::chrono::milliseconds(50), std::chrono::milliseconds(100)};

// Errors that another process briefly holding the file open can cause; anything else will not
// go away by waiting.
bool isTransient(const std::string& message) {
  return message.find("being used by another process") != std::string::npos ||
         message.find("Access is denied") != std::string::npos ||
         message.find("Permission denied") != std::string::npos;
}

// Stored values are JSON objects; anything else in the value file means it was damaged.
bool isPlausible(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Step step = decodeUtf8(text, pos);
    if (!isUnicodeWhiteSpace(step.codePoint)) return step.codePoint == U'{';
    pos += step.length;
  }
  return false;
}

Status withPrefix(std::string_view prefix, const Status& status) {
  return Status::failure(std::string(prefix) + status.message());
}

// A legacy name is only used when it is one plain file name inside the storage folder.
bool isSafeLegacyStem(std::string_view key) {
  return key.find('/') == std::string_view::npos && key.find('\0') == std::string_view::npos;
}

}  // namespace

std::string sanitizeKey(std::string_view key) {
  std::string out(key);
  bool inLeadingDots = true;
  for (char& c : out) {
    if (inLeadingDots && c == '.') {
      c = '_';
      continue;
    }
    inLeadingDots = false;
    switch (c) {
      case '"':
      case '*':
      case ':':
      case '<':
      case '>':
      case '?':
      case '|':
      case '/':
      case '\\':
      case '\0':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

// ---- StorageIo: the real file system ----

Status StorageIo::createDirectories(const fs::path& dir) {
  return posix::makeDirectories(dir);
}

bool StorageIo::exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<std::string> StorageIo::readFile(const fs::path& path) {
  return posix::readAll(path);
}

Result<int> StorageIo::openForWrite(const fs::path& path) {
  // Whatever is at the temporary name (a leftover of a failed write, or a link planted there)
  // goes first: unlink takes the link itself, never its target, and the new file is created
  // exclusively, so the value can only land in a file this call made.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Result<int>::failure(posix::errorText(errno));
  }
  auto fd = posix::createExclusive(path);
  if (!fd) return Result<int>(fd.error());
  return fd->release();
}

Status StorageIo::write(int handle, std::string_view data) {
  return posix::writeAll(handle, data);
}

Status StorageIo::sync(int handle) {
  return posix::syncData(handle);
}

Status StorageIo::close(int handle) {
  return posix::UniqueFd(handle).close();
}

Status StorageIo::rename(const fs::path& from, const fs::path& to) {
  return posix::renamePath(from, to);
}

Status StorageIo::remove(const fs::path& path) {
  return posix::removeFile(path);
}

void StorageIo::syncDirectory(const fs::path& dir) {
  posix::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// ---- KeyValueStorage ----

struct KeyValueStorage::KeyFiles {
  fs::path value;
  fs::path tmp;
  fs::path backup;
  // Names an older sanitiser gave the key; set only when they differ from the current ones and
  // stay inside the storage folder.
  std::optional<fs::path> legacyValue;
  std::optional<fs::path> legacyBackup;
};

KeyValueStorage::KeyValueStorage(fs::path appDataDir, Options options)
    : storageDir_(std::move(appDataDir)),
      sleep_(std::move(options.sleep)),
      io_(std::move(options.io)) {
  storageDir_ /= "storage";
  if (!sleep_) sleep_ = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
  if (!io_) io_ = std::make_shared<StorageIo>();
}

fs::path KeyValueStorage::storageDir() const {
  return storageDir_;
}

Status KeyValueStorage::ensureStorageDir() {
  if (io_->exists(storageDir_)) return okStatus();
  auto created = io_->createDirectories(storageDir_);
  if (!created) return withPrefix("Failed to create storage directory: ", created);
  return okStatus();
}

KeyValueStorage::KeyFiles KeyValueStorage::filesFor(std::string_view key) const {
  const std::string stem = sanitizeKey(key);
  KeyFiles files{storageDir_ / (stem + ".json"), storageDir_ / (stem + ".json.tmp"),
                 storageDir_ / (stem + ".json.bak"), std::nullopt, std::nullopt};
  if (stem != key && isSafeLegacyStem(key)) {
    files.legacyValue = storageDir_ / (std::string(key) + ".json");
    files.legacyBackup = storageDir_ / (std::string(key) + ".json.bak");
  }
  return files;
}

std::optional<std::string> KeyValueStorage::readText(const fs::path& path) {
  auto bytes = io_->readFile(path);
  if (!bytes || !isValidUtf8(*bytes)) return std::nullopt;
  return std::move(bytes).value();
}

// The copy becomes the value by a rename: the move is atomic, and when it fails the copy is
// still there for the next read instead of being deleted after a failed write.
void KeyValueStorage::restoreFrom(const fs::path& source, const fs::path& value) {
  if (io_->rename(source, value)) io_->syncDirectory(storageDir_);
}

Result<std::optional<std::string>> KeyValueStorage::get(std::string_view key) {
  auto found = read(key);
  if (!found) return Result<std::optional<std::string>>(found.error());
  return std::move(found->value);
}

Result<KeyValueStorage::Read> KeyValueStorage::read(std::string_view key) {
  if (auto ready = ensureStorageDir(); !ready) return Result<Read>(ready.error());
  const KeyFiles files = filesFor(key);
  Read found;

  auto bytes = io_->readFile(files.value);
  const bool utf8 = bytes && isValidUtf8(*bytes);
  if (utf8 && isPlausible(*bytes)) {
    found.value = std::move(*bytes);
    return found;
  }
  if (auto backup = readText(files.backup)) {
    restoreFrom(files.backup, files.value);
    found.value = std::move(*backup);
    return found;
  }
  // A value that is there but damaged is only reported: what to do with it is the caller's.
  if (bytes && !bytes->empty()) found.damaged = std::move(*bytes);
  if (utf8) return found;

  if (files.legacyValue) {
    auto legacy = readText(*files.legacyValue);
    if (legacy && !legacy->empty()) {
      if (io_->rename(*files.legacyValue, files.value)) {
        io_->syncDirectory(storageDir_);
        if (io_->exists(*files.legacyBackup)) (void)io_->remove(*files.legacyBackup);
      }
      found.value = std::move(*legacy);
      found.damaged.reset();
    }
  }
  return found;
}

Status KeyValueStorage::attemptWrite(const KeyFiles& files, std::string_view value) {
  auto handle = io_->openForWrite(files.tmp);
  if (!handle) return withPrefix("Failed to create tmp file: ", Status(handle.error()));
  if (auto written = io_->write(*handle, value); !written) {
    (void)io_->close(*handle);
    return withPrefix("Failed to write tmp file: ", written);
  }
  if (auto synced = io_->sync(*handle); !synced) {
    (void)io_->close(*handle);
    return withPrefix("Failed to sync tmp file: ", synced);
  }
  (void)io_->close(*handle);

  if (io_->exists(files.value)) {
    if (io_->exists(files.backup)) (void)io_->remove(files.backup);
    if (auto backedUp = io_->rename(files.value, files.backup); !backedUp) {
      return withPrefix("Failed to create backup: ", backedUp);
    }
  }
  if (auto swapped = io_->rename(files.tmp, files.value); !swapped) {
    if (io_->exists(files.backup)) (void)io_->rename(files.backup, files.value);
    return withPrefix("Failed to rename tmp to target: ", swapped);
  }
  // The new value must be on disk before the backup, its only fallback, goes away.
  io_->syncDirectory(storageDir_);
  if (io_->exists(files.backup)) (void)io_->remove(files.backup);
  return okStatus();
}

Status KeyValueStorage::set(std::string_view key, std::string_view value) {
  if (auto ready = ensureStorageDir(); !ready) return ready;
  const KeyFiles files = filesFor(key);
  for (int attempt = 1;; ++attempt) {
    Status result = attemptWrite(files, value);
    if (result || attempt == kMaxWriteAttempts || !isTransient(result.message())) return result;
    sleep_(kRetryWaits[static_cast<std::size_t>(attempt - 1)]);
  }
}

Status KeyValueStorage::remove(std::string_view key) {
  if (auto ready = ensureStorageDir(); !ready) return ready;
  const KeyFiles files = filesFor(key);
  std::vector<fs::path> copies = {files.value, files.backup};
  if (files.legacyValue) copies.push_back(*files.legacyValue);
  if (files.legacyBackup) copies.push_back(*files.legacyBackup);
  for (const fs::path& copy : copies) {
    if (!io_->exists(copy)) continue;
    if (auto removed = io_->remove(copy); !removed) {
      return withPrefix("Failed to remove stored data: ", removed);
    }
  }
  return okStatus();
}

}  // namespace vorlent::platform

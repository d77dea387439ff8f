#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::platform {

// The file name stem of a key: `"` `*` `:` `<` `>` `?` `|` become `_`, and so do `/`, `\`, NUL
// and every dot of a leading run of dots, so a key always names one file inside the storage
// folder. Everything else passes through.
std::string sanitizeKey(std::string_view key);

// The file-system steps the store takes. The default talks to the real file system; tests
// derive from it to make one step fail.
class StorageIo {
 public:
  StorageIo() = default;
  StorageIo(const StorageIo&) = delete;
  StorageIo& operator=(const StorageIo&) = delete;
  virtual ~StorageIo() = default;

  virtual Status createDirectories(const std::filesystem::path& dir);
  virtual bool exists(const std::filesystem::path& path);
  // The file's bytes.
  virtual Result<std::string> readFile(const std::filesystem::path& path);
  // A new file for writing in place of whatever was at the path (never following a link);
  // returns a handle for the calls below.
  virtual Result<int> openForWrite(const std::filesystem::path& path);
  virtual Status write(int handle, std::string_view data);
  virtual Status sync(int handle);
  virtual Status close(int handle);
  virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to);
  virtual Status remove(const std::filesystem::path& path);
  // Makes finished renames in the folder durable; best effort.
  virtual void syncDirectory(const std::filesystem::path& dir);
};

// A small store of text values, one file per key under <appDataDir>/storage. Writes go through a
// synced temporary file and keep the previous value as a backup until the swap succeeded; reads
// repair a missing or damaged value from that backup and move values stored under the names an
// older sanitiser produced.
class KeyValueStorage {
 public:
  struct Options {
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: really sleep
    std::shared_ptr<StorageIo> io;                         // empty: the real file system
  };

  explicit KeyValueStorage(std::filesystem::path appDataDir, Options options = {});

  // The stored text, or nullopt when nothing usable is stored. Read problems count as "nothing
  // stored"; the only error is a storage folder that cannot be created.
  Result<std::optional<std::string>> get(std::string_view key);

  // What `get` reads, and beside it the bytes of a value file that `get` passes over as
  // damaged (not UTF-8, or not a JSON object) when no backup or older copy stands in for it:
  // a caller that must not lose them can keep them aside before it writes the key again.
  struct Read {
    std::optional<std::string> value;
    std::optional<std::string> damaged;
  };
  Result<Read> read(std::string_view key);
  Status set(std::string_view key, std::string_view value);
  // Removes the value and its backup and legacy copies, so a later get cannot bring it back.
  Status remove(std::string_view key);

  [[nodiscard]] std::filesystem::path storageDir() const;

 private:
  struct KeyFiles;

  Status ensureStorageDir();
  [[nodiscard]] KeyFiles filesFor(std::string_view key) const;
  Status attemptWrite(const KeyFiles& files, std::string_view value);
  std::optional<std::string> readText(const std::filesystem::path& path);
  void restoreFrom(const std::filesystem::path& source, const std::filesystem::path& value);

  std::filesystem::path storageDir_;
  std::function<void(std::chrono::milliseconds)> sleep_;
  std::shared_ptr<StorageIo> io_;
};

}  // namespace vorlent::platform

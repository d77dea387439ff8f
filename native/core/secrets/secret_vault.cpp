/*
 * Keeps secrets in a JSON file, with a copy in memory that answers all later reads. The first call
 * to load, save or remove fills that copy through values(). A change is made on a second map,
 * written out by write(), and put in the cache only when the write succeeded, so a failed change
 * leaves both the cache and the old file's contents as they were.
 */
#include "secrets/secret_vault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/posix_io.h"

namespace vorlent::secrets {
namespace {

namespace posix = platform::posix;

constexpr mode_t kOwnerOnly = 0600;

// A fresh sibling with a name nobody can plant a link at, owner-only before any byte is in it.
Result<posix::TempFile> createOwnerOnlySibling(const std::string& target) {
  auto temp = posix::createTempSibling(target);
  if (!temp) return temp.error();
  if (::fchmod(temp->fd.get(), kOwnerOnly) != 0) {
    // The error text is taken first, because closing and removing the file may overwrite errno.
    Error error{posix::errorText(errno), {}};
    temp->fd.close();
    (void)posix::removeFile(temp->path);
    return error;
  }
  return temp;
}

// Puts a file that others may read back to owner-only before it is read.
Status tightenMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Error{posix::errorText(errno), {}};
  // The mask picks out the group and other bits: 0644 & 077 is 044, so the mode is changed, while
  // 0600 gives 0 and is left alone.
  if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), kOwnerOnly) != 0) {
    return Error{posix::errorText(errno), {}};
  }
  return okStatus();
}

}  // namespace

FileSecretVault::FileSecretVault(std::filesystem::path dataDir)
    : dataDir_(std::move(dataDir)), path_(dataDir_ / kFileName) {}

std::string FileSecretVault::describe() const {
  return "file " + path_.string();
}

Result<std::map<std::string, std::string>*> FileSecretVault::values() {
  if (cache_) return &*cache_;
  const std::string path = path_.string();
  if (::access(path.c_str(), F_OK) != 0) {
    // A missing file means an empty store. Other errors are returned without filling the cache, so
    // the next call looks at the disk again.
    if (errno != ENOENT) return Error{posix::errorText(errno), {}};
    cache_.emplace();
    return &*cache_;
  }
  if (auto tightened = tightenMode(path); !tightened) return tightened.error();
  auto text = posix::readAll(path);
  if (!text) return text.error();

  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    const std::string aside = path + ".unreadable";
    if (auto moved = posix::renamePath(path, aside); !moved) return moved.error();
    // The empty cache is set before the error goes out. save() and remove() rely on it when they
    // carry on after "UNREADABLE", and a second loadAll() then succeeds with an empty map.
    cache_.emplace();
    return Error{"The secret store was unreadable and was kept as " + aside, "UNREADABLE"};
  }
  std::map<std::string, std::string> loaded;
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) loaded.emplace(key, value.get<std::string>());
  }
  cache_ = std::move(loaded);
  return &*cache_;
}

Result<std::map<std::string, std::string>> FileSecretVault::loadAll() {
  auto loaded = values();
  if (!loaded) return loaded.error();
  return **loaded;
}

Status FileSecretVault::write(const std::map<std::string, std::string>& values) {
  if (auto made = posix::makeDirectories(dataDir_.string()); !made) return made;
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values) json[key] = value;
  const std::string text = json.dump(2) + "\n";

  auto created = createOwnerOnlySibling(path_.string());
  if (!created) return created.error();
  const std::string temp = created->path;
  posix::UniqueFd& fd = created->fd;
  Status written = posix::writeAll(fd.get(), text);
  // The data is synced before the rename, so the final name never points at a file whose bytes
  // have not reached the disk.
  if (written) written = posix::syncData(fd.get());
  // The descriptor is closed on every path, but its error counts only if nothing failed earlier.
  if (Status closed = fd.close(); written && !closed) written = closed;
  if (written) written = posix::renamePath(temp, path_.string());
  if (!written) {
    (void)posix::removeFile(temp);
    return written;
  }
  posix::syncParentDirectory(path_.string());
  return okStatus();
}

Status FileSecretVault::save(const std::string& key, const std::string& value) {
  auto loaded = values();
  if (!loaded && loaded.error().code != "UNREADABLE") return loaded.error();
  // Set even after "UNREADABLE", since values() fills the cache before it returns that code.
  auto& current = *cache_;
  auto next = current;
  next[key] = value;
  if (Status written = write(next); !written) return written;
  current = std::move(next);
  return okStatus();
}

Status FileSecretVault::remove(const std::string& key) {
  auto loaded = values();
  if (!loaded && loaded.error().code != "UNREADABLE") return loaded.error();
  auto& current = *cache_;
  // An absent key returns here without rewriting the file.
  if (current.find(key) == current.end()) return okStatus();
  auto next = current;
  next.erase(key);
  if (Status written = write(next); !written) return written;
  current = std::move(next);
  return okStatus();
}

}  // namespace vorlent::secrets

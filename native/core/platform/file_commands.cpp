#include "platform/file_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/base64.h"
#include "platform/path_commands.h"
#include "platform/percent.h"
#include "platform/posix_io.h"
#include "platform/utf8.h"

extern char** environ;  // NOLINT(readability-identifier-naming)

namespace vorlent::platform {

namespace {

// "file://" and the path with every byte but unreserved characters and '/' percent-encoded.
std::string fileUri(std::string_view path) {
  return "file://" + percentEncode(path, PercentSet::FilePath);
}

std::string joinEntryPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

class DirHandle {
 public:
  explicit DirHandle(DIR* dir) : dir_(dir) {}
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  [[nodiscard]] DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

Result<std::string> readFile(const std::string& path) {
  auto bytes = posix::readAll(path);
  if (!bytes) return bytes;
  if (!isValidUtf8(*bytes)) {
    return Result<std::string>::failure("stream did not contain valid UTF-8");
  }
  return bytes;
}

Status writeFile(const std::string& path, std::string_view contents) {
  return writeFileInPieces(path, [contents](const WritePiece& write) { return write(contents); });
}

Status writeFileInPieces(const std::string& path, const WriteContents& produce) {
  auto temp = posix::createTempSibling(path);
  if (!temp) return Status(temp.error());
  const int fd = temp->fd.get();
  Status done = produce([fd](std::string_view piece) { return posix::writeAll(fd, piece); });
  if (done) done = posix::syncData(temp->fd.get());
  if (Status closed = temp->fd.close(); done && !closed) done = closed;
  if (done) done = posix::renamePath(temp->path, path);
  if (!done) {
    // The name is this call's alone, so nothing would ever reuse or clear it later.
    (void)posix::removeFile(temp->path);
    return done;
  }
  posix::syncParentDirectory(path);
  return okStatus();
}

Result<std::string> readBinaryFile(const std::string& path) {
  auto bytes = posix::readAll(path);
  if (!bytes) return bytes;
  return base64Encode(*bytes);
}

Status writeBinaryFile(const std::string& path, std::string_view base64Contents) {
  auto bytes = base64Decode(base64Contents);
  if (!bytes) return Status::failure("Base64 decode error: " + bytes.message());
  return writeFile(path, *bytes);
}

Status createDir(const std::string& path) {
  return posix::makeDirectories(path);
}

Status removeDir(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Status::failure(posix::errorText(errno));
  // Only real folders are emptied; a symbolic link is never followed into its target.
  if (!S_ISDIR(info.st_mode)) return Status::failure(posix::errorText(ENOTDIR));
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return Status::failure(error.message());
  return okStatus();
}

Status removeFile(const std::string& path) {
  return posix::removeFile(path);
}

bool pathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<std::vector<DirEntry>> readDir(const std::string& path) {
  DirHandle dir(::opendir(path.c_str()));
  if (dir.get() == nullptr) {
    return Result<std::vector<DirEntry>>::failure(posix::errorText(errno));
  }
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return Result<std::vector<DirEntry>>::failure(posix::errorText(errno));
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return Result<std::vector<DirEntry>>::failure(posix::errorText(errno));
    }
    entries.push_back(
        DirEntry{toUtf8Lossy(name), toUtf8Lossy(joinEntryPath(path, name)), S_ISDIR(info.st_mode)});
  }
  return entries;
}

Status openFolder(const std::string& path) {
  // Only an existing local folder reaches the opener, and only as a file URI: a web address,
  // a file:// text or a word starting with '-' would make it open something else or read the
  // text as one of its options.
  if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
    return Status::failure("Only a local folder given by its absolute path can be opened");
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Status::failure(posix::errorText(errno));
  if (!S_ISDIR(info.st_mode)) return Status::failure(posix::errorText(ENOTDIR));
  std::string program = "xdg-open";
  std::string argument = fileUri(path);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) return Status::failure(posix::errorText(error));
  // The opener is not waited for, but it must not linger as a zombie: a detached thread reaps
  // exactly this child, leaving every other child of the process alone.
  try {
    std::thread([child] {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until the host exits; the folder still opens.
  }
  return okStatus();
}

}  // namespace vorlent::platform

/*
 * POSIX file calls are wrapped so that a failure comes back as the text of its errno, and
 * descriptors are held by an owner that closes them. The pieces combine into a durable replace, in
 * this order: create a temporary sibling, write all the data, sync it, close it, rename it over
 * the target, then sync the parent folder. Renaming before the data is synced could leave an
 * incomplete file under the final name after a crash.
 */
#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vorlent::platform::posix {

std::string errorText(int err) {
  return std::generic_category().message(err);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

Status UniqueFd::close() {
  // Ownership is given up before closing, so the destructor cannot close the same number again
  // after it has been reused for another file. An empty owner reports success.
  const int fd = release();
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    return Status::failure(errorText(errno));
  }
  return okStatus();
}

Result<std::string> readAll(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Result<std::string>::failure(errorText(errno));
  auto readSome = [&fd](char* into, std::size_t room) {
    ssize_t count = 0;
    do {
      count = ::read(fd.get(), into, room);
    } while (count < 0 && errno == EINTR);
    return count;
  };

  // A file of known size is read straight into its string (files can be tens of megabytes).
  std::string contents;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    // Reserving first lets the resize keep the spare room: a 1000-byte file gets size 1000 and
    // capacity of at least 1064.
    contents.reserve(static_cast<std::size_t>(info.st_size) + kReadSpareBytes);
    contents.resize(static_cast<std::size_t>(info.st_size));
  }
  std::size_t filled = 0;
  while (filled < contents.size()) {
    const ssize_t count = readSome(contents.data() + filled, contents.size() - filled);
    if (count < 0) return Result<std::string>::failure(errorText(errno));
    // The file shrank since fstat; the resize below cuts off the unfilled zero bytes.
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  contents.resize(filled);
  // Whatever the size did not cover: a file that grew meanwhile, or one without a size.
  char buffer[64 * 1024];
  // Runs for sized files too, where the first read normally returns 0 and confirms the end. Files
  // that report size 0, such as those under /proc, are read entirely here.
  for (;;) {
    const ssize_t count = readSome(buffer, sizeof buffer);
    if (count < 0) return Result<std::string>::failure(errorText(errno));
    if (count == 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  return contents;
}

namespace {

// The descriptor, or -1 with errno set.
int openExclusive(const std::string& path) {
  // O_CREAT with O_EXCL makes the existence check and the creation one step, so two processes
  // cannot both create the same name.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

Result<UniqueFd> createExclusive(const std::string& path) {
  const int fd = openExclusive(path);
  if (fd < 0) return Result<UniqueFd>::failure(errorText(errno));
  return UniqueFd(fd);
}

Result<TempFile> createTempSibling(const std::string& target) {
  // A name taken meanwhile (by chance or on purpose) just means drawing another.
  constexpr int kAttempts = 16;
  static constexpr char kHex[] = "0123456789abcdef";
  // Starting from EEXIST lets the loop begin; any other error, such as a missing folder, ends it
  // at once because a new name would not help.
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    std::array<unsigned char, 6> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      return Result<TempFile>::failure(errorText(errno));
    }
    std::string path = target + ".";
    for (const unsigned char b : bytes) {
      // Each byte becomes two digits, 0x0F giving "0f", so six bytes make a twelve-digit suffix.
      path.push_back(kHex[b >> 4U]);
      path.push_back(kHex[b & 0x0FU]);
    }
    path += ".tmp";
    const int fd = openExclusive(path);
    if (fd >= 0) return TempFile{UniqueFd(fd), std::move(path)};
    error = errno;
  }
  return Result<TempFile>::failure(errorText(error));
}

Status writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return Status::failure(errorText(errno));
    }
    // write may accept only part of the data: if it takes 4 of 10 bytes, the next round offers the
    // other 6.
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return okStatus();
}

Status syncData(int fd) {
  if (::fsync(fd) != 0) return Status::failure(errorText(errno));
  return okStatus();
}

Status renamePath(const std::string& from, const std::string& to) {
  // An existing file at `to` is replaced in one step, but both paths must be on the same file
  // system.
  if (::rename(from.c_str(), to.c_str()) != 0) return Status::failure(errorText(errno));
  return okStatus();
}

Status removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Status::failure(errorText(errno));
  return okStatus();
}

namespace {

// 0 when the folder exists afterwards, else mkdir's errno.
int makeOne(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  // Saved first, since the stat below can overwrite errno.
  const int err = errno;
  struct stat info {};
  // Trying mkdir before looking means a folder created concurrently by someone else still counts
  // as success. stat follows links, so a link to a folder is accepted.
  if (err == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return err;
}

}  // namespace

Status makeDirectories(const std::string& path) {
  int err = makeOne(path);
  // With only "/a" present, "/a/b/c" fails with ENOENT, the recursion creates "/a/b", and the
  // second attempt creates "c".
  if (err == ENOENT) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    // Ends the recursion at the root, which is its own parent, or at a relative path's first
    // component, whose parent is empty.
    if (!parent.empty() && parent != path) {
      if (auto made = makeDirectories(parent); !made) return made;
      err = makeOne(path);
    }
  }
  if (err != 0) return Status::failure(errorText(err));
  return okStatus();
}

void syncParentDirectory(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has no parent part, and opening an empty path would fail.
  if (parent.empty()) parent = ".";
  UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace vorlent::platform::posix

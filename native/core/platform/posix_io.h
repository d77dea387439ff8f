#pragma once

// Thin wrappers over the POSIX calls the file and storage commands share, returning the
// system's own error description so callers can pass it on unchanged.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::platform::posix {

// The system's description of an errno value, e.g. "No such file or directory".
std::string errorText(int err);

// Owns a file descriptor and closes it unless released.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  [[nodiscard]] int get() const { return fd_; }
  int release();
  // Closes now and reports the result, so a deferred write error is not lost.
  Status close();

 private:
  int fd_ = -1;
};

// Spare capacity a file read whole keeps past its end (when its size is known), so that a
// parser reading in wide blocks can take the text where it lies instead of copying it.
inline constexpr std::size_t kReadSpareBytes = 64;

// The whole file as bytes.
Result<std::string> readAll(const std::string& path);

// Creates a new file for writing, mode 0666 before the process mask. Fails when anything is at
// the path already; a symbolic link there is never followed.
Result<UniqueFd> createExclusive(const std::string& path);

// A new file beside `target` for an atomic replace: a unique random name in the same folder
// (the target's name, a dot, random hex digits, ".tmp"), created exclusively, so neither a
// planted link nor a file someone else holds open can receive the data.
struct TempFile {
  UniqueFd fd;
  std::string path;
};
Result<TempFile> createTempSibling(const std::string& target);

Status writeAll(int fd, std::string_view data);
Status syncData(int fd);
Status renamePath(const std::string& from, const std::string& to);
Status removeFile(const std::string& path);

// Creates the folder and its missing parents with mode 0777 before the process mask. An existing
// folder is success; anything else in the way fails with mkdir's own error.
Status makeDirectories(const std::string& path);

// Makes a completed rename durable; failures are ignored because the data itself is already
// safe and the caller has nothing better to do.
void syncParentDirectory(const std::string& path);

}  // namespace vorlent::platform::posix

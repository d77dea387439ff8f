/*
 * Path pieces are joined onto a base, and a folder tree is reduced to one change stamp. Both join
 * functions share a helper that works on the raw bytes, and only a finished path is made valid
 * UTF-8. The stamp comes from a recursive walk that keeps no state between calls; its two entry
 * points differ only in the callback they pass.
 */
#include "platform/path_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix_io.h"
#include "platform/utf8.h"

namespace vorlent::platform {

namespace {

// Every part is checked before the first is appended. The test looks for two dots anywhere, so
// "a..b" is refused as well; `base` itself is not checked.
Result<std::string> joinComponents(const std::string& base, const std::vector<std::string>& parts) {
  std::string joined = base;
  for (const std::string& part : parts) {
    if (part.find("..") != std::string::npos) {
      return Result<std::string>::failure("Invalid path component (contains ..): " +
                                          toUtf8Lossy(part));
    }
  }
  for (const std::string& part : parts) {
    // Joining "a//b/" to "/r" gives "/r/a/b": the empty pieces between the slashes and after the
    // last one have end == start and add nothing.
    std::size_t start = 0;
    while (start <= part.size()) {
      std::size_t end = part.find('/', start);
      if (end == std::string::npos) end = part.size();
      if (end > start) {
        // An empty base gets no slash, so the result stays relative.
        if (!joined.empty() && joined.back() != '/') joined.push_back('/');
        joined.append(part, start, end - start);
      }
      start = end + 1;
    }
  }
  return joined;
}

struct ListedEntry {
  std::string path;
  bool isDir = false;
};

std::uint64_t mtimeMillis(const struct stat& info) {
  if (info.st_mtim.tv_sec < 0) return 0;  // before the epoch: no usable time
  // 2 s and 345678901 ns give 2000 + 345 = 2345.
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000U +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1000000U;
}

// One folder level: reads every entry's time and collects its subfolders. The listing is
// closed before descending so a deep tree never holds more than one descriptor open.
Result<std::uint64_t> walkFolder(const std::string& path,
                                 const std::function<void(const std::string&)>& beforeSubfolder) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Result<std::uint64_t>::failure(posix::errorText(errno));

  std::uint64_t stamp = 0;
  std::vector<std::string> subfolders;
  int failure = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // A link is stamped with its own time and never counts as a folder, so a link cycle cannot
    // trap the walk.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      failure = errno;
      break;
    }
    stamp = std::max(stamp, mtimeMillis(info));
    if (S_ISDIR(info.st_mode)) {
      subfolders.push_back(path.empty() || path.back() == '/' ? path + entry->d_name
                                                              : path + "/" + entry->d_name);
    }
  }
  ::closedir(dir);
  // One failed entry discards this level's whole stamp, even if the entry merely vanished after it
  // was listed.
  if (failure != 0) return Result<std::uint64_t>::failure(posix::errorText(failure));

  for (const std::string& subfolder : subfolders) {
    if (beforeSubfolder) beforeSubfolder(subfolder);
    const auto inner = walkFolder(subfolder, beforeSubfolder);
    // A failed subfolder adds nothing from inside, but its own time was already counted above.
    if (inner) stamp = std::max(stamp, *inner);
  }
  return stamp;
}

}  // namespace

Result<std::string> joinPath(const std::string& base, const std::vector<std::string>& parts) {
  auto joined = joinComponents(base, parts);
  if (!joined) return joined;
  return toUtf8Lossy(*joined);
}

Result<std::string> resolveChild(const std::string& root, const std::vector<std::string>& parts) {
  auto joined = joinComponents(root, parts);
  if (!joined) return joined;
  std::string_view rootText = root;
  while (!rootText.empty() && rootText.back() == '/') rootText.remove_suffix(1);
  // Compared before the lossy conversion, since that could change bytes of the root and break the
  // match.
  if (rootText.size() > joined->size() || !std::string_view(*joined).starts_with(rootText)) {
    return Result<std::string>::failure("Path escape attempt detected");
  }
  return toUtf8Lossy(*joined);
}

std::string normalizePath(const std::string& path) {
  return toUtf8Lossy(path);
}

Result<std::uint64_t> getFolderMtime(const std::string& path) {
  // A null callback becomes an empty std::function, which the walk tests before calling.
  return walkFolder(path, nullptr);
}

namespace detail {
Result<std::uint64_t> getFolderMtime(
    const std::string& path, const std::function<void(const std::string&)>& beforeSubfolder) {
  return walkFolder(path, beforeSubfolder);
}
}  // namespace detail

}  // namespace vorlent::platform

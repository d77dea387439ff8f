#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace vorlent::platform {

// Appends each element of `parts` to `base`, splitting elements on '/' and skipping empty
// pieces, so no element can reset the path to the root. Any element containing ".." is
// refused, which keeps the result from climbing out of `base`.
Result<std::string> joinPath(const std::string& base, const std::vector<std::string>& parts);

// joinPath plus a final check that the result still lies under `root`.
Result<std::string> resolveChild(const std::string& root, const std::vector<std::string>& parts);

// The path as text, made valid UTF-8; never fails.
std::string normalizePath(const std::string& path);

// Change stamp of a folder tree: the newest modification time (milliseconds since the Unix
// epoch) of any entry below `path`, 0 when there is none. Symbolic links are not followed.
// Only failures at the top level are reported; an unreadable subfolder is skipped.
Result<std::uint64_t> getFolderMtime(const std::string& path);

namespace detail {
// getFolderMtime with a hook run just before each subfolder is opened, so tests can make a
// subfolder fail mid-walk.
Result<std::uint64_t> getFolderMtime(
    const std::string& path, const std::function<void(const std::string&)>& beforeSubfolder);
}  // namespace detail

}  // namespace vorlent::platform

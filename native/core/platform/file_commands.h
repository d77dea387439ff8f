#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/dir_entry.h"

namespace vorlent::platform {

// Paths are used as given (absolute paths expected) and not confined to any root; callers that
// need confinement check with resolveChild first. Errors are the system's own description.

// The whole file as text; fails with "stream did not contain valid UTF-8" for other bytes.
Result<std::string> readFile(const std::string& path);

// Atomic: written to a new temporary sibling with a unique name (never through a link planted
// there), synced, then renamed over the target; on failure the sibling is removed and the
// target left as it was. The target's folder must exist.
Status writeFile(const std::string& path, std::string_view contents);

// Writes one piece of a file's contents; a failure ends the write.
using WritePiece = std::function<Status(std::string_view)>;
// Produces a file's contents piece by piece through the given writer and returns its first
// failure, or its own.
using WriteContents = std::function<Status(const WritePiece&)>;

// Writes like writeFile, with contents too big to hold whole produced piece by piece, in order.
Status writeFileInPieces(const std::string& path, const WriteContents& produce);

// The whole file as Base64 text.
Result<std::string> readBinaryFile(const std::string& path);

// Decodes first ("Base64 decode error: ..." writes nothing), then writes like writeFile.
Status writeBinaryFile(const std::string& path, std::string_view base64Contents);

// Creates the folder and its missing parents; an existing folder is fine.
Status createDir(const std::string& path);

// Removes the folder and everything inside it.
Status removeDir(const std::string& path);

// Removes one file (not a folder).
Status removeFile(const std::string& path);

// True when the path's metadata can be read, following symbolic links. Never fails.
bool pathExists(const std::string& path);

// Entries in the order the system lists them, without "." and "..". A symbolic link to a folder
// is reported with isDir false. Names and paths are made valid UTF-8 with U+FFFD.
Result<std::vector<DirEntry>> readDir(const std::string& path);

// Starts the desktop's folder opener on an existing local folder, given by its absolute path
// and passed as a file URI, and returns without waiting for it. Anything else is refused.
Status openFolder(const std::string& path);

}  // namespace vorlent::platform

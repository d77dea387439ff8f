#pragma once

// Files the page hands over as bytes. A browser's file input yields a file's contents and its
// name, never its path, so the host keeps a copy under its own data folder and the request
// refers to that copy, the way it refers to a file picked in the window.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::engine {

inline constexpr std::int64_t kMaxUploadBytes = std::int64_t{50} * 1024 * 1024;

struct StoredUpload {
  std::string path;      // absolute, inside <data folder>/uploads
  std::string fileName;  // the name the copy got, shown beside the row
};

// The given name made into one harmless file name: only its last path segment, characters a
// file name cannot or should not hold replaced by "_", a leading run of dots too, at most 200
// bytes; "file" when nothing is left.
std::string uploadFileName(std::string_view given);

// Decodes the Base64 contents and writes them to <dataDir>/uploads/<new id>/<uploadFileName>.
// Fails, writing nothing, for contents that are not Base64 or larger than kMaxUploadBytes.
Result<StoredUpload> storeUpload(const std::filesystem::path& dataDir, std::string_view givenName,
                                 std::string_view base64Contents);

// The same for contents that arrive as their bytes.
Result<StoredUpload> storeUploadBytes(const std::filesystem::path& dataDir,
                                      std::string_view givenName, std::string_view bytes);

}  // namespace vorlent::engine

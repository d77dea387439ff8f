/*
 * Turns attached file contents into a copy on disk that a request can refer to by path. Base64
 * input is size-checked, decoded and handed to the byte version, which makes the exact size check,
 * creates a folder under a new id and writes the file there. Either route reports failure as a
 * Result with a message to show.
 */
#include "engine/uploads.h"

#include <cstdio>

#include "model/id.h"
#include "platform/base64.h"
#include "platform/file_commands.h"
#include "platform/kv_storage.h"

namespace vorlent::engine {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

std::string megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

Result<StoredUpload> tooLarge(std::int64_t bytes) {
  return Result<StoredUpload>::failure("The file is too large to attach: " + megabytes(bytes) +
                                           ", the limit is " +
                                           std::to_string(kMaxUploadBytes / (1024 * 1024)) + " MB",
                                       "FILE_TOO_LARGE");
}

}  // namespace

std::string uploadFileName(std::string_view given) {
  if (const auto slash = given.find_last_of("/\\"); slash != std::string_view::npos) {
    given.remove_prefix(slash + 1);
  }
  // The storage keys' rule already keeps a name to one file inside its folder.
  std::string name = platform::sanitizeKey(given);
  for (char& c : name) {
    // Without the cast, a signed char would make UTF-8 bytes of 0x80 and above negative, and they
    // would be replaced as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  if (name.size() > kMaxNameBytes) {
    // `name[cut]` is the first byte dropped. If a three-byte character starts at 199, byte 200 is
    // a continuation byte, so the cut moves back to 199.
    std::size_t cut = kMaxNameBytes;
    // Never in the middle of a character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty()) name = "file";
  return name;
}

Result<StoredUpload> storeUpload(const std::filesystem::path& dataDir, std::string_view givenName,
                                 std::string_view base64Contents) {
  using R = Result<StoredUpload>;
  // Measured before decoding, so an oversized file costs no second copy in memory.
  const auto decodedSize = static_cast<std::int64_t>(base64Contents.size() / 4 * 3);
  // The estimate counts "=" padding as data, so it can run up to 2 bytes high: exactly 52428800
  // bytes estimates as 52428801. The exact limit is applied after decoding.
  if (decodedSize > kMaxUploadBytes + 2) return tooLarge(decodedSize);
  auto bytes = platform::base64Decode(base64Contents);
  if (!bytes) return R::failure("The file could not be attached: " + bytes.message());
  return storeUploadBytes(dataDir, givenName, *bytes);
}

Result<StoredUpload> storeUploadBytes(const std::filesystem::path& dataDir,
                                      std::string_view givenName, std::string_view bytes) {
  using R = Result<StoredUpload>;
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size > kMaxUploadBytes) return tooLarge(size);
  auto id = model::tryNewId();
  if (!id) return R::failure("The file could not be attached: " + id.message());
  const std::filesystem::path folder = dataDir / "uploads" / *id;
  if (auto made = platform::createDir(folder.string()); !made) {
    return R::failure("The file could not be attached: " + made.message());
  }
  std::string name = uploadFileName(givenName);
  // Braced initialisers run left to right, so the path is built before `name` is moved from.
  StoredUpload stored{(folder / name).string(), std::move(name)};
  if (auto written = platform::writeFile(stored.path, bytes); !written) {
    return R::failure("The file could not be attached: " + written.message());
  }
  return stored;
}

}  // namespace vorlent::engine

// A workspace folder comes from anywhere (a clone, a shared drive): whatever its files say, the
// reader must not crash or hang, and what it answers must hold together. The input is written
// into every file the reader opens, so one seed (any file of a real workspace) exercises each
// of them in every role: metadata, request, manifest and environment file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "workspace/folder_reader.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string>& slots() {
  static const std::vector<std::string> files{
      "workspace.json",
      "collections/one/_collection.json",
      "collections/one/request.json",
      "collections/one/folder/_folder.json",
      "collections/one/folder/nested.json",
      "collections/two/_collection.json",
      "environments/_manifest.json",
      "environments/dev-env.env",
      "environments/empty.env",
  };
  return files;
}

// One folder per process, rewritten for every input and removed when the fuzzer exits.
struct ScratchFolder {
  ScratchFolder()
      : path(fs::temp_directory_path() /
             ("vorlent-fuzz-workspace-" + std::to_string(static_cast<long>(::getpid())))) {
    for (const std::string& file : slots()) fs::create_directories((path / file).parent_path());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

const fs::path& root() {
  static const ScratchFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlent::workspace;  // NOLINT(google-build-using-namespace)
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT
  for (const std::string& file : slots()) {
    std::ofstream(root() / file, std::ios::binary | std::ios::trunc) << text;
  }
  const std::string path = root().string();

  const ValidateResult validated = validateWorkspace(path);
  if (validated.collectionCount != static_cast<int>(validated.collectionNames.size())) std::abort();
  const ReadResult read = readWorkspace(path);
  if (!read.success) std::abort();
  if (read.counts.collections != static_cast<int>(read.collections.size())) std::abort();
  if (read.counts.environments != static_cast<int>(read.environments.size())) std::abort();
  (void)isWorkspace(path);
  (void)folderChangeStamp(path);
  return 0;
}

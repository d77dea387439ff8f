/*
 * Turns collections and environments into a directory tree of text files, replacing on disk only
 * what changed. Each exported function creates one Writer, which walks the records, makes
 * directories at once, renders each record and hands the text to put. Changed text is staged in a
 * temporary sibling, and staged text reaches its target only when commit renames it, so every
 * successful path has to go through commit. On an earlier return, destroying the Writer deletes
 * the temporaries. Full writes clear stale entries during the walk; the write of a single
 * collection does so after its commit.
 */
#include "workspace/folder_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <unordered_set>

#include "io/json_text.h"
#include "model/tree.h"
#include "platform/file_commands.h"
#include "platform/posix_io.h"
#include "workspace/folder_format.h"

namespace vorlent::workspace {
namespace {

constexpr std::string_view kErrorPrefix = "[Workspace Export] ";

// The entries of a metadata `order` list: a folder's name with "/" appended, a request's file.
std::vector<std::string> orderEntries(const std::vector<model::TreeItem>& items,
                                      const std::vector<std::string>& names) {
  // The two lists run in parallel: names[i] must be the entry name of items[i]. A folder named
  // users followed by a request file named ping gives users/ and ping, in item order.
  std::vector<std::string> out;
  out.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    out.push_back(model::isFolder(items[i]) ? names[i] + "/" : names[i]);
  }
  return out;
}

// Up to this many files are synced one by one as they are staged; a bigger write syncs the
// whole file system once, which costs far less than thousands of single syncs.
constexpr std::size_t kSyncEachUpTo = 16;

// New file contents written beside their targets, renamed over them together.
class StagedFiles {
 public:
  StagedFiles() = default;
  // A copy would hold the same temporary paths, and its destructor would delete files the other
  // still has to rename.
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  // After a complete commit the list is empty and nothing is removed. After an abandoned or
  // half-done write it holds just the temporaries not yet renamed.
  ~StagedFiles() {
    for (const auto& file : files_) (void)platform::posix::removeFile(file.temp);
  }

  Status stage(const std::string& target, std::string_view text) {
    // Being a sibling of the target keeps the later rename within one directory, where it can
    // replace the old file in one step.
    auto temp = platform::posix::createTempSibling(target);
    if (!temp) return Status(temp.error());
    Status done = platform::posix::writeAll(temp->fd.get(), text);
    // The size is read before this file is added, so files 1 to 16 are synced here and number 17
    // onwards are not. With 17 or more, commit syncs the whole file system, which covers the rest.
    if (done && files_.size() < kSyncEachUpTo) done = platform::posix::syncData(temp->fd.get());
    // The descriptor is closed even after a failed write. A close error counts only if nothing
    // failed before it, so the first error is the one returned.
    if (Status closed = temp->fd.close(); done && !closed) done = closed;
    // The temporary is not in files_ yet, so the destructor would not know of it and it has to be
    // deleted here.
    if (!done) {
      (void)platform::posix::removeFile(temp->path);
      return done;
    }
    // Must come before the next line, which moves the path out of temp.
    temps_.insert(temp->path);
    files_.push_back({target, std::move(temp->path)});
    return okStatus();
  }

  // Compares exact path text, so a listed path has to be spelled the same way as the one the
  // temporary was created with.
  [[nodiscard]] bool isStaged(const std::string& path) const { return temps_.contains(path); }

  // Makes the staged contents durable, then puts them in place.
  Status commit(const std::string& root, const std::function<void()>& beforeCommit) {
    // Contents have to reach the disk before the first rename; otherwise a crash could leave a
    // target name on data that was never stored. Smaller writes were already synced file by file
    // in stage.
    if (files_.size() > kSyncEachUpTo) syncFileSystem(root);
    if (beforeCommit) beforeCommit();
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (Status moved = platform::posix::renamePath(files_[i].temp, files_[i].target); !moved) {
        // Entries before i are in place and their temporaries are gone. If the second of three
        // renames fails, the first entry is dropped here and the destructor deletes the other two
        // temporaries; the first target keeps its new contents.
        files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(i));
        return moved;
      }
      // A rename changes the directory rather than the file, so the directory needs its own sync
      // for the new name to last. Bigger writes get this from the one sync after the loop.
      if (files_.size() <= kSyncEachUpTo) platform::posix::syncParentDirectory(files_[i].target);
    }
    if (files_.size() > kSyncEachUpTo) syncFileSystem(root);
    files_.clear();
    temps_.clear();
    return okStatus();
  }

 private:
  struct File {
    std::string target;
    std::string temp;
  };

  // syncfs flushes the file system that holds the given descriptor, so opening the root directory
  // is enough.
  static void syncFileSystem(const std::string& root) {
    platform::posix::UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) (void)::syncfs(dir.get());
  }

  std::vector<File> files_;
  std::unordered_set<std::string> temps_;
};

class Writer {
 public:
  // Keeps a reference to the options, so they must outlive the Writer. The stamp is turned into
  // text once, which gives all files of one write the same time.
  Writer(const WriteOptions& options, WriteKind kind)
      : options_(options), now_(stampText(options.now)), kind_(kind) {}

  // With options.writeFile set nothing was staged, so there is nothing to rename and only
  // beforeCommit runs.
  Status commit(const std::string& root) { return staged_.commit(root, options_.beforeCommit); }

  WriteCounts& counts() { return counts_; }
  const std::string& now() const { return now_; }

  // Directories are not staged: a temporary sibling can only be created in a directory that
  // already exists.
  Status ensureDir(const std::string& path) { return platform::createDir(path); }

  Status put(const std::string& path, const std::string& text) {
    // An existing file that cannot be read is treated like a missing one and written. If only the
    // stamps differ, the old file stays with its old stamps and filesWritten does not grow.
    if (auto existing = platform::readFile(path);
        existing && sameApartFromStamps(*existing, text)) {
      return okStatus();
    }
    Status written =
        options_.writeFile ? options_.writeFile(path, text) : staged_.stage(path, text);
    if (written) ++counts_.filesWritten;
    return written;
  }

  void log(std::string line) {
    if (options_.log != nullptr) options_.log->push_back(std::move(line));
  }

  // The filter protects entries of the other kind: loose files beside the collection directories
  // and subdirectories beside the environment files both stay. Item directories are cleaned with
  // Any.
  enum class Kinds { Any, FilesOnly, DirectoriesOnly };

  // Removes every entry of `dir` of those kinds whose name is not kept; never fails the write.
  void removeStale(const std::string& dir, const std::unordered_set<std::string>& keep, Kinds kinds,
                   std::string_view what) {
    auto entries = platform::readDir(dir);
    if (!entries) return;
    for (const platform::DirEntry& entry : *entries) {
      // Contents this write staged earlier wait beside their targets until the commit.
      if (keep.contains(entry.name) || staged_.isStaged(entry.path) ||
          (kinds == Kinds::FilesOnly && entry.isDir) ||
          (kinds == Kinds::DirectoriesOnly && !entry.isDir)) {
        continue;
      }
      const Status removed =
          entry.isDir ? platform::removeDir(entry.path) : platform::removeFile(entry.path);
      if (!removed) {
        log(std::string(kErrorPrefix) + "Error cleaning up stale " + std::string(what) + ": " +
            removed.message());
      }
    }
  }

  // Makes an existing `dir` match `items`, depth first. Names are worked out for all siblings
  // together, and names[i] belongs to items[i].
  Status writeItems(const std::string& dir, const std::vector<model::TreeItem>& items) {
    const std::vector<std::string> names = itemEntryNames(items);
    std::unordered_set<std::string> keep(names.begin(), names.end());
    // The caller has already put the metadata file of this directory. If it was unchanged it sits
    // under its final name and is not staged, so without these two entries the cleanup would
    // delete it. Both names are kept because collections and nested folders share this method.
    keep.emplace(kCollectionMetaFile);
    keep.emplace(kFolderMetaFile);
    removeStale(dir, keep, Kinds::Any, "items");
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string path = joinPath({dir, names[i]});
      if (const auto* folder = std::get_if<model::Folder>(&items[i])) {
        if (Status made = ensureDir(path); !made) return made;
        // The folder's metadata needs the entry names of its children before they are written; the
        // recursive call derives them again from the same items.
        const auto childNames = itemEntryNames(folder->items);
        if (Status meta =
                put(joinPath({path, kFolderMetaFile}), folderMetaText(*folder, childNames));
            !meta) {
          return meta;
        }
        // Records are counted whether or not their file changed; filesWritten is the separate
        // tally of changed files.
        ++counts_.folders;
        if (Status inner = writeItems(path, folder->items); !inner) return inner;
      } else {
        if (Status file = put(path, requestFileText(std::get<model::SavedRequest>(items[i])));
            !file) {
          return file;
        }
        ++counts_.requests;
      }
    }
    return okStatus();
  }

  Status writeCollection(const model::Collection& collection, const std::string& collectionsDir,
                         const std::string& dirName) {
    const std::string dir = joinPath({collectionsDir, dirName});
    if (Status made = ensureDir(dir); !made) return made;
    const auto names = itemEntryNames(collection.items);
    if (Status meta =
            put(joinPath({dir, kCollectionMetaFile}),
                collectionMetaText(collection, now_, orderEntries(collection.items, names), kind_));
        !meta) {
      return meta;
    }
    if (Status items = writeItems(dir, collection.items); !items) return items;
    ++counts_.collections;
    return okStatus();
  }

  // Writes the manifest and every environment's file; with `removeOthers`, files of
  // environments no longer listed go.
  Status writeEnvironments(const std::vector<model::Environment>& environments,
                           const std::string& root, bool removeOthers) {
    const std::string dir = joinPath({root, kEnvironmentsDir});
    // With no environments, a missing directory is not created. An existing one is still
    // processed, so its manifest becomes an empty list and leftover files can be removed.
    if (environments.empty() && !platform::pathExists(dir)) return okStatus();
    if (Status made = ensureDir(dir); !made) return made;
    const auto fileNames = environmentFileNames(environments);
    if (Status manifest =
            put(joinPath({dir, kManifestFile}), manifestText(environments, fileNames, kind_));
        !manifest) {
      return manifest;
    }
    for (std::size_t i = 0; i < environments.size(); ++i) {
      if (Status file =
              put(joinPath({dir, fileNames[i]}), environmentFileText(environments[i], now_, kind_));
          !file) {
        return file;
      }
      ++counts_.environments;
    }
    if (removeOthers) {
      std::unordered_set<std::string> keep(fileNames.begin(), fileNames.end());
      // The manifest is not among the environment file names and would otherwise be removed as
      // stale whenever it was left unchanged.
      keep.emplace(kManifestFile);
      removeStale(dir, keep, Kinds::FilesOnly, "environments");
    }
    return okStatus();
  }

  Status writeAll(const std::vector<model::Collection>& collections,
                  const std::vector<model::Environment>& environments, const std::string& root,
                  std::string_view name) {
    if (Status made = ensureDir(root); !made) return made;
    // The workspace file records the sequence of collections by id, so it does not depend on
    // directory names.
    std::vector<std::string> order;
    order.reserve(collections.size());
    for (const auto& collection : collections) order.push_back(collection.id);
    if (Status file =
            put(joinPath({root, kWorkspaceFile}), workspaceFileText(name, now_, order, kind_));
        !file) {
      return file;
    }
    if (Status file = put(joinPath({root, kGitignoreFile}), gitignoreText(kind_)); !file) {
      return file;
    }
    const std::string collectionsDir = joinPath({root, kCollectionsDir});
    if (Status made = ensureDir(collectionsDir); !made) return made;
    const auto dirNames = collectionDirNames(collections);
    // Compares directory names only: a renamed collection's old directory goes here, and its
    // contents are written afresh under the new name below.
    removeStale(collectionsDir, {dirNames.begin(), dirNames.end()}, Kinds::DirectoriesOnly,
                "collections");
    for (std::size_t i = 0; i < collections.size(); ++i) {
      if (Status written = writeCollection(collections[i], collectionsDir, dirNames[i]); !written) {
        return written;
      }
    }
    // A new project gets the environments directory even when it stays empty. The early return
    // matters because the directory now exists, so writeEnvironments would go on to write a
    // manifest.
    if (kind_ == WriteKind::NewProject) {
      if (Status made = ensureDir(joinPath({root, kEnvironmentsDir})); !made) return made;
      if (environments.empty()) return okStatus();
    }
    return writeEnvironments(environments, root, true);
  }

 private:
  const WriteOptions& options_;
  std::string now_;
  WriteKind kind_;
  WriteCounts counts_;
  StagedFiles staged_;
};

// The id in a collection directory's metadata, or "" when it has none that reads.
std::string collectionIdIn(const std::string& dir) {
  auto text = platform::readFile(joinPath({dir, kCollectionMetaFile}));
  if (!text) return {};
  const auto json = io::parseJsonText(*text);
  if (!json || !json->is_object()) return {};
  return io::textOr(*json, "id", "");
}

// Commits only if the whole walk succeeded; after a failure the staged files are dropped when
// `writer` goes out of scope.
FullWriteResult fullWrite(const std::vector<model::Collection>& collections,
                          const std::vector<model::Environment>& environments,
                          const std::string& root, std::string_view name,
                          const WriteOptions& options) {
  Writer writer(options, WriteKind::Full);
  FullWriteResult result;
  result.rootPath = root;
  Status done = writer.writeAll(collections, environments, root, name);
  if (done) done = writer.commit(root);
  // Filled in on failure too, where the counts show how far the walk got.
  result.counts = writer.counts();
  result.success = done.ok();
  if (!done) {
    result.error = done.message().empty() ? "Unknown error occurred" : done.message();
    writer.log(std::string(kErrorPrefix) + "Error: " + result.error);
  }
  return result;
}

}  // namespace

FullWriteResult writeWorkspace(const std::vector<model::Collection>& collections,
                               const std::vector<model::Environment>& environments,
                               const std::string& parentDir, std::string_view workspaceName,
                               const WriteOptions& options) {
  // The sanitised name is used for the directory alone; the workspace file receives the name as
  // given.
  return fullWrite(collections, environments,
                   joinPath({parentDir, sanitizeFileName(workspaceName)}), workspaceName, options);
}

FullWriteResult writeWorkspaceInto(const std::vector<model::Collection>& collections,
                                   const std::vector<model::Environment>& environments,
                                   const std::string& root, std::string_view workspaceName,
                                   const WriteOptions& options) {
  return fullWrite(collections, environments, root, workspaceName, options);
}

Status writeCollection(const std::vector<model::Collection>& collections, std::size_t index,
                       const std::string& root, const WriteOptions& options) {
  if (index >= collections.size()) return Status::failure("No such collection");
  // The kind is passed on to the text builders, so a single save uses the same one as a full
  // write.
  Writer writer(options, WriteKind::Full);
  const std::string collectionsDir = joinPath({root, kCollectionsDir});
  if (Status made = writer.ensureDir(collectionsDir); !made) return made;
  const std::string dirName = collectionDirNames(collections)[index];
  if (Status written = writer.writeCollection(collections[index], collectionsDir, dirName);
      !written) {
    return written;
  }
  // Committing first keeps a directory with an earlier name until the new one is in place: if a
  // rename fails, the function returns here before removing anything.
  if (Status committed = writer.commit(root); !committed) return committed;
  // A rename leaves the old directory behind; two directories with one id would read as two
  // collections.
  if (auto entries = platform::readDir(collectionsDir)) {
    for (const platform::DirEntry& entry : *entries) {
      if (!entry.isDir || entry.name == dirName) continue;
      // Matching by id rather than by name leaves the directories of other collections alone. A
      // failed removal is logged and the write still succeeds.
      if (collectionIdIn(entry.path) == collections[index].id) {
        if (Status removed = platform::removeDir(entry.path); !removed) {
          writer.log(std::string(kErrorPrefix) +
                     "Error cleaning up stale collections: " + removed.message());
        }
      }
    }
  }
  return okStatus();
}

Status writeEnvironment(const std::vector<model::Environment>& environments, std::size_t index,
                        const std::string& root, const WriteOptions& options) {
  if (index >= environments.size()) return Status::failure("No such environment");
  Writer writer(options, WriteKind::Full);
  const std::string dir = joinPath({root, kEnvironmentsDir});
  if (Status made = writer.ensureDir(dir); !made) return made;
  const auto fileNames = environmentFileNames(environments);
  // The manifest lists all environments, so it needs the whole vector although only one
  // environment file follows.
  if (Status manifest = writer.put(joinPath({dir, kManifestFile}),
                                   manifestText(environments, fileNames, WriteKind::Full));
      !manifest) {
    return manifest;
  }
  if (Status file =
          writer.put(joinPath({dir, fileNames[index]}),
                     environmentFileText(environments[index], writer.now(), WriteKind::Full));
      !file) {
    return file;
  }
  return writer.commit(root);
}

Status writeNewProject(const std::vector<model::Collection>& collections,
                       const std::vector<model::Environment>& environments, const std::string& root,
                       std::string_view workspaceName, const WriteOptions& options) {
  Writer writer(options, WriteKind::NewProject);
  Status done = writer.writeAll(collections, environments, root, workspaceName);
  if (done) done = writer.commit(root);
  // Gives callers a readable reason when the underlying failure carries no text.
  if (!done && done.message().empty()) return Status::failure("Failed to initialize workspace");
  return done;
}

}  // namespace vorlent::workspace

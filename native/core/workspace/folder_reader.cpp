/*
 * Rebuilds workspace records from a folder on disk, tolerating damage piece by piece.
 * readWorkspace runs validateWorkspace first and carries its errors over as warnings, then has a
 * Reader descend through the collection directories, drops duplicate collections, applies the
 * saved order and finally loads the environments. The ReadResult is shared: helpers add warnings
 * and counts to it while the tree's records come back as return values. If the root exists,
 * damaged parts are skipped or given defaults and the read still succeeds. The remaining public
 * functions are small probes that build no records.
 */
#include "workspace/folder_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>

#include "io/json_text.h"
#include "model/id.h"
#include "platform/file_commands.h"
#include "platform/path_commands.h"
#include "workspace/folder_format.h"

namespace vorlent::workspace {
namespace {

using Json = io::Json;

constexpr std::string_view kImportPrefix = "[Workspace Import] ";

// Unreadable files, bad JSON and JSON that is not an object all give nullopt. Callers that report
// a missing file apart from a broken one test pathExists first.
std::optional<Json> readJsonFile(const std::string& path) {
  auto text = platform::readFile(path);
  if (!text) return std::nullopt;
  auto json = io::parseJsonText(*text);
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

// The writers store a missing description as "", and this turns it back into an absent one.
std::optional<std::string> emptyAsAbsent(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// The entries of an `order` member, or none.
std::vector<std::string> orderOf(const Json& meta) {
  std::vector<std::string> out;
  const Json* order = io::member(meta, "order");
  if (order == nullptr || !order->is_array()) return out;
  for (const Json& entry : *order) {
    if (entry.is_string()) out.push_back(entry.get<std::string>());
  }
  return out;
}

// Sorts stably by position in `order`; keys not in it go last, keeping their relative order.
template <typename T>
void sortByOrder(std::vector<T>& items, std::vector<std::string>& keys,
                 const std::vector<std::string>& order) {
  // `items` and `keys` are parallel and are permuted together. An empty `order` keeps the listing
  // order, and a repeated entry counts at its first position, since try_emplace does not
  // overwrite. With order {"b", "a"} and keys {"a", "c", "b"} the ranks are 1, 2 and 0, giving b,
  // a, c.
  if (order.empty()) return;
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < order.size(); ++i) position.try_emplace(order[i], i);
  std::vector<std::size_t> index(items.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
  const auto rank = [&](std::size_t i) {
    const auto found = position.find(keys[i]);
    return found == position.end() ? order.size() : found->second;
  };
  std::stable_sort(index.begin(), index.end(),
                   [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  std::vector<T> sortedItems;
  std::vector<std::string> sortedKeys;
  sortedItems.reserve(items.size());
  sortedKeys.reserve(items.size());
  for (const std::size_t i : index) {
    sortedItems.push_back(std::move(items[i]));
    sortedKeys.push_back(std::move(keys[i]));
  }
  items = std::move(sortedItems);
  keys = std::move(sortedKeys);
}

// Keeps a reference to the caller's ReadResult, so that object must outlive the Reader. readItems
// and readFolder call each other to walk the tree.
class Reader {
 public:
  explicit Reader(ReadResult& result) : result_(result) {}

  void warn(std::string line) { result_.warnings.push_back(std::move(line)); }

  // The items of a collection or folder directory; `order` from its metadata.
  std::vector<model::TreeItem> readItems(const std::string& dir,
                                         const std::vector<std::string>& order, int depth) {
    // Requests and folders are gathered apart and then joined, so items missing from `order` come
    // last, requests before folders. A key is added only together with its item, which keeps the
    // vectors parallel for sortByOrder. A directory that cannot be listed gives no items and no
    // warning.
    std::vector<model::TreeItem> requests;
    std::vector<std::string> requestKeys;
    std::vector<model::TreeItem> folders;
    std::vector<std::string> folderKeys;
    auto entries = platform::readDir(dir);
    if (!entries) return {};
    for (const platform::DirEntry& entry : *entries) {
      if (entry.isDir) {
        // A collection's own items are read at depth 0, so folders at levels 1 to 256 are kept and
        // deeper ones passed over, which also bounds the recursion.
        if (depth >= kMaxDepth) continue;
        folders.emplace_back(readFolder(entry, depth + 1));
        // The "/" matches what folderMetaText writes; without it no folder would be found in
        // `order`.
        folderKeys.push_back(entry.name + "/");
      } else if (entry.name.ends_with(".json") && !entry.name.starts_with("_")) {
        if (auto request = readRequest(entry.path)) {
          requests.emplace_back(std::move(*request));
          requestKeys.push_back(entry.name);
        }
      }
    }
    std::move(folders.begin(), folders.end(), std::back_inserter(requests));
    std::move(folderKeys.begin(), folderKeys.end(), std::back_inserter(requestKeys));
    sortByOrder(requests, requestKeys, order);
    return requests;
  }

  // A missing id is replaced by a new one, so keepOnePerId does not take two collections without
  // ids for duplicates. The name may stay empty here, whereas readFolder falls back to the
  // directory's name.
  model::Collection readCollection(const std::string& dir, const Json& meta) {
    model::Collection collection;
    collection.id = io::textOr(meta, "id", "");
    if (collection.id.empty()) collection.id = model::newId();
    collection.name = io::textOr(meta, "name", "");
    collection.description = emptyAsAbsent(io::textMember(meta, "description"));
    collection.items = readItems(dir, orderOf(meta), 0);
    return collection;
  }

 private:
  // Folders nest no deeper than the records allow.
  static constexpr int kMaxDepth = 256;

  // Copies just `id`, `name` and `request` into a new record, supplies an id when there is none,
  // and leaves the checking to parseSavedRequest. An unreadable file and a rejected record end in
  // the same warning, and the caller goes on to the next entry.
  std::optional<model::SavedRequest> readRequest(const std::string& path) {
    auto json = readJsonFile(path);
    if (json) {
      Json record = Json::object();
      const std::string id = io::textOr(*json, "id", "");
      record["id"] = id.empty() ? model::newId() : id;
      record["name"] = io::textOr(*json, "name", "");
      if (const Json* request = io::member(*json, "request")) record["request"] = *request;
      if (auto parsed = model::parseSavedRequest(record)) {
        ++result_.counts.requests;
        return std::move(parsed).value();
      }
    }
    warn(std::string(kImportPrefix) + "Failed to parse request file: " + path);
    return std::nullopt;
  }

  // Missing or broken metadata is no error: the folder takes the directory's name, a new id and
  // the listing order, and its contents are still read.
  model::Folder readFolder(const platform::DirEntry& entry, int depth) {
    model::Folder folder;
    const auto meta = readJsonFile(joinPath({entry.path, kFolderMetaFile}));
    const Json empty = Json::object();
    const Json& m = meta ? *meta : empty;
    folder.id = io::textOr(m, "id", "");
    if (folder.id.empty()) folder.id = model::newId();
    folder.name = io::textOr(m, "name", entry.name);
    folder.description = emptyAsAbsent(io::textMember(m, "description"));
    folder.items = readItems(entry.path, orderOf(m), depth);
    ++result_.counts.folders;
    return folder;
  }

  ReadResult& result_;
};

// A manifest's file name, when it names a file inside environments/ and nothing else.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

// Works from the manifest, not the directory listing, so a .env file the manifest does not name is
// ignored. A missing environments/ is silent, while a missing or unusable manifest adds a warning
// and loads nothing.
void readEnvironments(const std::string& root, ReadResult& result) {
  const std::string dir = joinPath({root, kEnvironmentsDir});
  if (!platform::pathExists(dir)) return;
  const std::string manifestPath = joinPath({dir, kManifestFile});
  if (!platform::pathExists(manifestPath)) {
    result.warnings.emplace_back("No environments/_manifest.json found");
    return;
  }
  const auto manifest = readJsonFile(manifestPath);
  const Json* list = manifest ? io::member(*manifest, "environments") : nullptr;
  if (list == nullptr || !list->is_array()) {
    result.warnings.emplace_back("Failed to parse environments manifest");
    return;
  }
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    model::Environment environment;
    environment.id = io::textOr(entry, "id", "");
    if (environment.id.empty()) environment.id = model::newId();
    environment.name = io::textOr(entry, "name", "");
    const std::string file = io::textOr(entry, "file", "");
    const std::string path = joinPath({dir, file});
    if (!isPlainFileName(file)) {
      // A shared folder must not make the program read files outside it.
      result.warnings.push_back("Could not read environment file: " + file);
    } else if (!platform::pathExists(path)) {
      result.warnings.push_back("Environment file not found (may be gitignored): " + file);
    } else if (auto text = platform::readFile(path); !text) {
      result.warnings.push_back("Could not read environment file: " + file);
    } else {
      std::vector<model::Variables::Entry> variables;
      for (auto& [name, value] : parseEnvironmentFile(*text)) {
        variables.emplace_back(std::move(name), std::move(value));
      }
      environment.variables = model::Variables(std::move(variables));
    }
    // Reached for failed files too: the environment keeps its id and name without loaded
    // variables, as happens after cloning a folder whose .env files Git ignores.
    result.environments.push_back(std::move(environment));
  }
  result.counts.environments = static_cast<int>(result.environments.size());
}

// Fractions of a millisecond are cut off: 12 s and 345678901 ns give 12345. The cast comes before
// the multiplication so that it is done in 64 bits.
std::optional<std::int64_t> fileMtimeMs(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}
// Of two directories carrying one collection id (a rename saved collection by collection, or a
// merge that brought the old name back), the one whose metadata was written last wins; then
// the one named after the collection's current name; then the first listed.
void keepOnePerId(std::vector<model::Collection>& collections, std::vector<std::string>& dirNames,
                  const std::string& collectionsDir) {
  // Holds the index of each id's current winner. If index 3 beats index 0, 0 is marked dropped and
  // later duplicates are measured against 3.
  std::unordered_map<std::string, std::size_t> seen;
  std::vector<bool> dropped(collections.size(), false);
  const auto rank = [&](std::size_t i) {
    const auto written =
        fileMtimeMs(joinPath({collectionsDir, dirNames[i], kCollectionMetaFile})).value_or(0);
    // Pairs compare the time first and the name match second, with true above false; an unreadable
    // time counts as 0. The strict `>` below leaves a full tie to the earlier directory.
    return std::pair(written, dirNames[i] == sanitizeFileName(collections[i].name));
  };
  for (std::size_t i = 0; i < collections.size(); ++i) {
    auto [at, inserted] = seen.try_emplace(collections[i].id, i);
    if (inserted) continue;
    if (rank(i) > rank(at->second)) {
      dropped[at->second] = true;
      at->second = i;
    } else {
      dropped[i] = true;
    }
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < collections.size(); ++i) {
    if (dropped[i]) continue;
    if (out != i) {
      collections[out] = std::move(collections[i]);
      dirNames[out] = std::move(dirNames[i]);
    }
    ++out;
  }
  collections.resize(out);
  dirNames.resize(out);
}

}  // namespace

// Gathers problems instead of stopping at the first, so one run can report several.
ValidateResult validateWorkspace(const std::string& root) {
  ValidateResult result;
  const std::string workspacePath = joinPath({root, kWorkspaceFile});
  if (!platform::pathExists(workspacePath)) {
    result.errors.emplace_back("Missing workspace.json - this may not be a valid Pellax workspace");
  } else if (const auto json = readJsonFile(workspacePath); !json) {
    result.errors.emplace_back("Failed to parse workspace.json");
  } else {
    result.name = io::textOr(*json, "name", "Imported Workspace");
    if (io::textOr(*json, "type", "") != kWorkspaceType) {
      result.errors.emplace_back("workspace.json does not have type \"pellax_workspace\"");
    }
  }
  const std::string collectionsDir = joinPath({root, kCollectionsDir});
  if (platform::pathExists(collectionsDir)) {
    if (auto entries = platform::readDir(collectionsDir)) {
      // A directory without readable metadata is still listed, under its own name, though
      // readWorkspace skips it.
      for (const platform::DirEntry& entry : *entries) {
        if (!entry.isDir) continue;
        const auto meta = readJsonFile(joinPath({entry.path, kCollectionMetaFile}));
        result.collectionNames.push_back(meta ? io::textOr(*meta, "name", entry.name) : entry.name);
      }
    }
    result.collectionCount = static_cast<int>(result.collectionNames.size());
    result.hasCollections = result.collectionCount > 0;
  }
  const std::string manifestPath = joinPath({root, kEnvironmentsDir, kManifestFile});
  const bool hasManifest = platform::pathExists(manifestPath);
  // A missing manifest is tolerated as long as collections/ exists; one that is present but
  // unusable is an error.
  if (hasManifest) {
    const auto manifest = readJsonFile(manifestPath);
    const Json* list = manifest ? io::member(*manifest, "environments") : nullptr;
    if (list == nullptr || !list->is_array()) {
      result.errors.emplace_back("Failed to parse environments/_manifest.json");
    } else {
      for (const Json& entry : *list) {
        if (entry.is_object()) result.environmentNames.push_back(io::textOr(entry, "name", ""));
      }
      result.environmentCount = static_cast<int>(result.environmentNames.size());
      result.hasEnvironments = result.environmentCount > 0;
    }
  }
  if (!platform::pathExists(collectionsDir) && !hasManifest) {
    result.errors.emplace_back("No collections or environments found in workspace");
  }
  result.valid = result.errors.empty();
  return result;
}

// A missing root is the one case that ends the read early. Validation errors become warnings, so a
// workspace.json that is absent or of the wrong type does not stop the import; a caller wanting
// strictness must check validateWorkspace itself.
ReadResult readWorkspace(const std::string& root) {
  ReadResult result;
  if (!platform::pathExists(root)) {
    result.workspaceName = "Unknown";
    result.error = "No such file or directory";
    return result;
  }
  const ValidateResult validation = validateWorkspace(root);
  result.warnings = validation.errors;
  result.workspaceName =
      validation.name == "Unknown Workspace" ? "Imported Workspace" : validation.name;
  Reader reader(result);
  std::vector<std::string> dirNames;
  const std::string collectionsDir = joinPath({root, kCollectionsDir});
  if (auto entries = platform::readDir(collectionsDir)) {
    for (const platform::DirEntry& entry : *entries) {
      if (!entry.isDir) continue;
      const std::string metaPath = joinPath({entry.path, kCollectionMetaFile});
      if (!platform::pathExists(metaPath)) {
        reader.warn(std::string(kImportPrefix) + "No _collection.json in: " + entry.path);
        continue;
      }
      const auto meta = readJsonFile(metaPath);
      if (!meta) {
        reader.warn(std::string(kImportPrefix) + "Failed to import collection: " + entry.path);
        continue;
      }
      result.collections.push_back(reader.readCollection(entry.path, *meta));
      dirNames.push_back(entry.name);
    }
  }
  // Must come before the sort: `dirNames` follows the listing order, and sortByOrder moves only
  // the collections and `ids`. Counting comes later still, so dropped duplicates are not in the
  // collection count.
  keepOnePerId(result.collections, dirNames, collectionsDir);
  if (const auto workspace = readJsonFile(joinPath({root, kWorkspaceFile}))) {
    std::vector<std::string> ids;
    ids.reserve(result.collections.size());
    for (const auto& collection : result.collections) ids.push_back(collection.id);
    sortByOrder(result.collections, ids, orderOf(*workspace));
  }
  result.counts.collections = static_cast<int>(result.collections.size());
  readEnvironments(root, result);
  result.success = true;
  return result;
}

bool isWorkspace(const std::string& root) {
  const auto json = readJsonFile(joinPath({root, kWorkspaceFile}));
  return json && io::textOr(*json, "type", "") == kWorkspaceType;
}

// Names starting with "." are ignored, so a folder holding just .git counts as empty, as does one
// that cannot be listed.
bool isEmptyFolder(const std::string& root) {
  auto entries = platform::readDir(root);
  if (!entries) return true;
  return std::all_of(entries->begin(), entries->end(),
                     [](const platform::DirEntry& entry) { return entry.name.starts_with("."); });
}

// Existence is enough here, so unlike isWorkspace this is also true for a workspace.json that is
// damaged or of another type.
bool hasWorkspaceFile(const std::string& root) {
  return platform::pathExists(joinPath({root, kWorkspaceFile}));
}

// Takes the latest of several modification times in milliseconds. Missing parts count as 0, so an
// existing root with none of them gives 0 and not nullopt. getFolderMtime must use the same unit
// for the comparison to hold. A change to .gitignore alone is not noticed.
std::optional<std::int64_t> folderChangeStamp(const std::string& root) {
  if (!platform::pathExists(root)) return std::nullopt;
  std::int64_t stamp = 0;
  // The directories themselves count too: removing a whole collection changes only the
  // modification time of collections/ itself.
  for (const std::string_view file : {kWorkspaceFile, kCollectionsDir, kEnvironmentsDir}) {
    stamp = std::max(stamp, fileMtimeMs(joinPath({root, file})).value_or(0));
  }
  for (const std::string_view dir : {kCollectionsDir, kEnvironmentsDir}) {
    const std::string path = joinPath({root, dir});
    if (!platform::pathExists(path)) continue;
    if (auto newest = platform::getFolderMtime(path)) {
      stamp = std::max(stamp, static_cast<std::int64_t>(*newest));
    }
  }
  return stamp;
}

}  // namespace vorlent::workspace

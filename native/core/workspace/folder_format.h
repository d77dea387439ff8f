#pragma once

// The texts of a workspace folder: file names made from record names, and every file's exact
// bytes. Pure functions; the writer and reader do the file work.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "model/collection.h"
#include "model/environment.h"

namespace vorlent::workspace {

inline constexpr std::string_view kWorkspaceFile = "workspace.json";
inline constexpr std::string_view kGitignoreFile = ".gitignore";
inline constexpr std::string_view kCollectionsDir = "collections";
inline constexpr std::string_view kEnvironmentsDir = "environments";
inline constexpr std::string_view kCollectionMetaFile = "_collection.json";
inline constexpr std::string_view kFolderMetaFile = "_folder.json";
inline constexpr std::string_view kManifestFile = "_manifest.json";
inline constexpr std::string_view kWorkspaceType = "pellax_workspace";
inline constexpr std::string_view kDefaultWorkspaceName = "Vorlent Workspace";

// A record name as one path component: lower-cased, trimmed, "&" spelled "and", punctuation
// that shells and file systems treat specially dropped, blanks made "-"; "unnamed" when
// nothing usable is left.
std::string sanitizeFileName(std::string_view name);

// Components joined by "/", without doubled separators and without empty components.
std::string joinPath(const std::vector<std::string_view>& components);

// Entry names for siblings, in order: a Folder's directory name or a request's file name.
// Names that sanitise alike would share one path, so a later sibling whose name is taken gets a
// short suffix from its id (the longer id, then a counter, when even that is taken). The first
// holder of a name keeps it, so existing files do not move when a clashing sibling appears.
std::vector<std::string> itemEntryNames(const std::vector<model::TreeItem>& items);
// Directory names of collections under collections/, by the same rule.
std::vector<std::string> collectionDirNames(const std::vector<model::Collection>& collections);
// Environment file names ("<name>.env") under environments/, by the same rule.
std::vector<std::string> environmentFileNames(const std::vector<model::Environment>& environments);

// Which writer a file is for: the full (or linked-folder) writer, or a new project's first
// write, whose headers and members differ slightly.
enum class WriteKind { Full, NewProject };

std::string workspaceFileText(std::string_view name, std::string_view now,
                              const std::vector<std::string>& collectionOrder, WriteKind kind);
std::string gitignoreText(WriteKind kind);
std::string collectionMetaText(const model::Collection& collection, std::string_view now,
                               const std::vector<std::string>& order, WriteKind kind);
std::string folderMetaText(const model::Folder& folder, const std::vector<std::string>& order);
std::string requestFileText(const model::SavedRequest& request);
std::string manifestText(const std::vector<model::Environment>& environments,
                         const std::vector<std::string>& fileNames, WriteKind kind);
// Secret values are replaced by references to their own variables before anything is written.
std::string environmentFileText(const model::Environment& environment, std::string_view now,
                                WriteKind kind);

// An environment file's variables, name to value; a later line with the same name wins.
model::TextMap parseEnvironmentFile(std::string_view text);

// The time stamp every file of one write carries.
std::string stampText(std::chrono::system_clock::time_point time);

// Whether a file already on disk says the same as `fresh` apart from its time stamps: such a
// file is left alone, so saving an unchanged workspace changes no bytes and moves no stamp.
bool sameApartFromStamps(std::string_view existing, std::string_view fresh);

}  // namespace vorlent::workspace

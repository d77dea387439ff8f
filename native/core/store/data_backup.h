#pragma once

// One file that holds everything the program keeps between runs, and the three ways the user
// replaces what the store holds: restore such a file, clear everything, clear the history.
// Values of secret variables never go into the file: only the keys they are kept under, so a
// backup can be handed around like an export.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/store.h"

namespace vorlent::store {

// What a backup (or the store) holds, for the confirmation and the Data tab.
struct DataCounts {
  std::size_t collections = 0;
  std::size_t requests = 0;  // saved requests in every collection, through all folders
  std::size_t environments = 0;
  std::size_t historyEntries = 0;
};

struct Backup {
  std::string createdAt;  // ISO time the file was written
  Json state;             // persisted slice key -> that slice's state
  std::vector<std::string> secretKeys;
  DataCounts counts;
};

DataCounts countData(const Json& collectionState, const Json& environmentState,
                     const Json& historyState);
DataCounts countData(const Store& store);

// The backup file's text for what the store holds now.
std::string writeBackup(const Store& store, std::string_view createdAt);

// Reads a backup file: its format marker, and every slice it carries must be restorable.
// The failure text says what is wrong with the file in the user's words.
Result<Backup> readBackup(std::string_view text);

// Replaces every persisted slice but the workspace link with the backup's state; slices the
// backup does not carry start empty. The cached bodies belong to the history that goes away, so
// they go too.
Status restoreBackup(Store& store, const Backup& backup);

// Every persisted slice back to how a first start finds it: the workspace unlinked, the cached
// bodies and the secret values dropped.
Status clearAllData(Store& store);

// Only the history and its cached bodies.
Status clearHistory(Store& store);

}  // namespace vorlent::store

#pragma once

#include "bridge/command_table.h"
#include "store/store.h"

namespace vorlent::bridge {

// The collections and environments panels' flows, each run whole in the host: the checks, the
// names, the store actions in order. Every command answers a notice {level, message, id?} for
// the page to show; an empty message means there is nothing to show (the environment dialogs
// close silently). Handlers run on the store thread.
//   `collection_create` ({name, description})
//   `collection_add_item` ({collectionId, parentFolderId, kind: "folder" | "request"})
//   `collection_edit` ({kind, collectionId, nodeId?, name, description?})
//   `collection_duplicate_request` ({collectionId, requestId})
//   `collection_delete` ({collectionId, nodeId?})
//   `collection_delete_many` ({ids})
//   `collection_move_copy` ({operation, fromCollectionId, nodeId, toCollectionId, toFolderId?})
//   `collection_toggle_star` ({kind, collectionId, nodeId?})
//   `request_save_to_collection` ({name, collectionId, folderId?, newCollectionName?})
//   `environment_create` ({name, variables: [{name, value}]})
//   `environment_save` ({environmentId, name, activate})
//   `environment_set_variable` ({environmentId, oldName, name, value})
//   `environment_delete_many` ({ids})
class LibraryCommands {
 public:
  explicit LibraryCommands(store::Store& store) : store_(store) {}

  // The table must not outlive the store.
  void registerCommands(CommandTable& table);

 private:
  void registerCollectionCommands(CommandTable& table);
  void registerEnvironmentCommands(CommandTable& table);

  store::Store& store_;
};

}  // namespace vorlent::bridge

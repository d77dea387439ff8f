#pragma once

#include <map>
#include <memory>
#include <string>

#include "bridge/command_table.h"
#include "model/collection.h"
#include "store/executor.h"
#include "store/store.h"
#include "transport/transport.h"

namespace vorlent::bridge {

// Moving collections, requests and environments in and out: the Import and Export dialogs and
// the .env flows. Handlers run on the store thread; a collection URL is fetched by the host's
// transport (with a send's guards) and read back on the store thread.
//   `collection_import_read` ({text?, url?, format, fromUrl}) → the reading, the collection held
//        under its `importId`; fails with the dialog's error text
//   `collection_import_commit` ({importId, mode: "copy" | "update", existingId?, updateName?})
//   `collection_import_cancel` ({importId}) → null
//   `environment_import` ({text}) → notice; fails with the dialog's error text
//   `export_check` ({collectionId?, requestId?, environmentId?}) → {hasSensitiveData, summary}
//   `collection_export` ({collectionId, requestId?, format: "kestrine" | "curl"}) → file
//   `environment_export` ({environmentId}) → file, secret values redacted
//   `dotenv_read` ({text}) → {variables, level?, message?}
//   `dotenv_import` ({environmentId, variables, overwrite}) → notice
//   `dotenv_export` ({environmentId}) → {file?, variableCount, sensitiveNames, level?, message?}
class ExchangeCommands {
 public:
  ExchangeCommands(store::Store& store, store::Executor& executor, transport::Transport& transport);
  ~ExchangeCommands();
  ExchangeCommands(const ExchangeCommands&) = delete;
  ExchangeCommands& operator=(const ExchangeCommands&) = delete;

  // The table must not outlive this object.
  void registerCommands(CommandTable& table);

 private:
  struct Held {
    model::Collection collection;
  };

  // Converts, matches and holds a read text; the reading or the dialog's error text.
  Result<Json> read(std::string_view text, const std::optional<Json>& document,
                    std::string_view chosenFormat, bool fromUrl);
  void registerImportCommands(CommandTable& table);
  void registerExportCommands(CommandTable& table);
  void registerDotenvCommands(CommandTable& table);

  store::Store& store_;
  store::Executor& executor_;
  transport::Transport& transport_;
  std::map<std::string, Held, std::less<>> held_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorlent::bridge

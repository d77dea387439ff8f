#pragma once

#include "bridge/command_table.h"

namespace vorlent::bridge {

// Pasted text turned into the request the editor loads; the page then saves and loads it.
//   `import_request` ({format, text}) → the request record; fails with the dialog's error text
void registerImportCommands(CommandTable& table);

}  // namespace vorlent::bridge

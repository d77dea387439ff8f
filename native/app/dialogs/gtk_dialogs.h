#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "bridge/command_table.h"

namespace vorlent::dialogs {

// `dialog_open`, `dialog_save` and `shell_open` on this machine's display. `parent` gives the
// window the dialogs belong to (null when there is none, as in served mode). Must be called,
// and the commands dispatched, on the GTK main thread.
void registerGtkDialogCommands(bridge::CommandTable& table, std::function<GtkWindow*()> parent);

// The same commands, each refusing with `reason`: the page then falls back to the browser's
// own file input and downloads.
void registerUnavailableDialogCommands(bridge::CommandTable& table, const std::string& reason);

}  // namespace vorlent::dialogs

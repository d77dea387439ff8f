/*
 * Registers the page's file dialog and link commands in a command table. A dialog command checks
 * its options first, then shows a native GTK chooser and parks the Reply with it; control goes
 * back to the main loop, and the answer follows when the user responds. Opening a link is
 * synchronous and answers with the launch result. A second registration function puts refusing
 * commands under the same names, for a host that cannot show dialogs.
 */
#include "dialogs/gtk_dialogs.h"

#include <memory>
#include <utility>

#include "dialogs/dialog_options.h"

namespace vorlent::dialogs {

namespace {

using bridge::Args;
using bridge::ArgSpec;
using bridge::ArgType;
using bridge::Json;
using bridge::Reply;

// Owned by the dialog's "response" handler; freed with the dialog.
struct PendingDialog {
  Reply reply;
};

// A new GtkFileFilter has a floating reference that the chooser takes over when it is added, so
// there is nothing to unref here.
void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
    for (const std::string& pattern : filterPatterns(filter)) {
      gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);
  }
}

// Runs from the main loop when the user accepts, cancels or closes the dialog. It takes ownership
// of `data`, so it must run once per dialog. Cancelling answers JSON null, not an error, and so
// does an accepted choice that has no local path.
void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  Json answer(nullptr);
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (path != nullptr) {
      answer = std::string(path);
      g_free(path);
    }
  }
  // Drops the reference that gtk_file_chooser_native_new returned, which has kept the dialog alive
  // since runDialog. `pending` is a separate allocation, so the reply can still be called
  // afterwards.
  g_object_unref(dialog);
  pending->reply(Result<Json>(std::move(answer)));
}

// Returns as soon as the dialog is shown, without waiting for the user. The handler is connected
// before the dialog appears, and from then on the reply lives in `pending` until onResponse frees
// it.
void runDialog(GtkFileChooserNative* dialog, Reply reply) {
  auto* pending = new PendingDialog{std::move(reply)};
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void registerGtkDialogCommands(bridge::CommandTable& table, std::function<GtkWindow*()> parent) {
  // `parent` is called when a dialog opens, not at registration, so the commands can be registered
  // before a window exists.
  table.addAsync(
      "dialog_open", {{"options", ArgType::Object}}, [parent](const Args& args, Reply reply) {
        auto options = parseOpenDialogOptions(args.json("options"));
        if (!options) return reply(Result<Json>(options.error()));
        const bool folder = options->directory;
        const std::string title =
            !options->title.empty() ? options->title : (folder ? "Select Folder" : "Select File");
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            title.c_str(), parent(),
            folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Open",
            "_Cancel");
        // Filters match files, so a folder picker goes without them even when the page sent some.
        if (!folder) addFilters(GTK_FILE_CHOOSER(dialog), options->filters);
        runDialog(dialog, std::move(reply));
      });

  table.addAsync("dialog_save", {{"options", ArgType::Object}},
                 [parent](const Args& args, Reply reply) {
                   auto options = parseSaveDialogOptions(args.json("options"));
                   if (!options) return reply(Result<Json>(options.error()));
                   const std::string title = !options->title.empty() ? options->title : "Save File";
                   GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
                       title.c_str(), parent(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
                   auto* chooser = GTK_FILE_CHOOSER(dialog);
                   // GTK 3 would otherwise accept the name of an existing file without asking the
                   // user.
                   gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
                   const std::string& suggested = options->defaultPath;
                   // For example "/tmp/out.json" opens "/tmp" with "out.json" as the name, while
                   // plain "out.json" takes the other branch and opens the home folder.
                   if (suggested.find('/') != std::string::npos) {
                     // A path proposes its folder as well as its name.
                     gchar* folder = g_path_get_dirname(suggested.c_str());
                     gchar* name = g_path_get_basename(suggested.c_str());
                     gtk_file_chooser_set_current_folder(chooser, folder);
                     gtk_file_chooser_set_current_name(chooser, name);
                     g_free(folder);
                     g_free(name);
                   } else {
                     // Where the program happens to run from means nothing to the user.
                     gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
                     if (!suggested.empty()) {
                       gtk_file_chooser_set_current_name(chooser, suggested.c_str());
                     }
                   }
                   addFilters(chooser, options->filters);
                   runDialog(dialog, std::move(reply));
                 });

  table.add("shell_open", {{"path", ArgType::Text}, {"with", ArgType::Any, true}},
            [](const Args& args) -> Result<Json> {
              const std::string link = args.text("path");
              // This check has to come before the launch, because GLib would hand other schemes to
              // whatever handler is installed for them.
              if (auto allowed = checkOpenableLink(link); !allowed) {
                return Result<Json>(allowed.error());
              }
              GError* error = nullptr;
              if (!g_app_info_launch_default_for_uri(link.c_str(), nullptr, &error)) {
                // The message is copied first, since g_clear_error frees the text it points to.
                std::string message = error != nullptr ? error->message : "unknown error";
                g_clear_error(&error);
                return Result<Json>::failure("Failed to open " + link + ": " + message);
              }
              return Json(nullptr);
            });
}

// Uses the same names and argument lists as registerGtkDialogCommands, so a table should get one
// registration or the other. The lambdas keep their own copy of `reason`, as the caller's string
// may be gone when a command runs.
void registerUnavailableDialogCommands(bridge::CommandTable& table, const std::string& reason) {
  for (const char* name : {"dialog_open", "dialog_save"}) {
    table.add(name, {{"options", ArgType::Object}},
              [reason](const Args&) { return Result<Json>::failure(reason); });
  }
  table.add("shell_open", {{"path", ArgType::Text}, {"with", ArgType::Any, true}},
            [reason](const Args&) { return Result<Json>::failure(reason); });
}

}  // namespace vorlent::dialogs

// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/file_chooser.h"

#include "components/glib_ptr.h"

namespace splitta::components {

namespace {

// A relative path is taken from the working directory, as opening it would.
std::string AbsolutePath(const std::string& path) {
  const GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
  return absolute.get();
}

void StartAt(GtkFileChooser* chooser, TFileChooserMode mode, std::string_view current_path) {
  const GCharPtr trimmed(g_strstrip(g_strndup(current_path.data(), current_path.size())));
  if (*trimmed == '\0') return;
  const std::string path = AbsolutePath(trimmed.get());
  if (mode == TFileChooserMode::kOpen || g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
    return;
  }
  // A new file to write: its folder, with its name ready in the name field.
  const GCharPtr folder(g_path_get_dirname(path.c_str()));
  const GCharPtr name(g_path_get_basename(path.c_str()));
  gtk_file_chooser_set_current_folder(chooser, folder.get());
  gtk_file_chooser_set_current_name(chooser, name.get());
}

}  // namespace

std::optional<std::string> ChooseFile(GtkWindow* parent, TFileChooserMode mode,
                                      std::string_view title, std::string_view current_path) {
  const bool open = mode == TFileChooserMode::kOpen;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      std::string(title).c_str(), parent,
      open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL,
      GTK_RESPONSE_CANCEL, open ? GTK_STOCK_OPEN : GTK_STOCK_SAVE, GTK_RESPONSE_ACCEPT, nullptr);
  // A dialog is a toplevel, which GTK owns; our reference keeps it until it is destroyed here.
  const GObjectPtr<GtkWidget> owned(GTK_WIDGET(g_object_ref_sink(dialog)));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Replacing an existing output is the program's own business, done safely and without a
  // question; the chooser must not ask one of its own.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  StartAt(chooser, mode, current_path);

  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    const GCharPtr file_name(gtk_file_chooser_get_filename(chooser));
    if (file_name && g_utf8_validate(file_name.get(), -1, nullptr)) chosen = file_name.get();
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace splitta::components

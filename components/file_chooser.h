// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

// The toolkit's file chooser as a modal dialog that names one file.
namespace splitta::components {

enum class TFileChooserMode {
  kOpen,  // an existing file to read
  kSave,  // a file to write, existing or new; the caller decides what becomes of an old one
};

// Shows the chooser over `parent` (may be null), starting at `current_path` when it names
// something (the file itself when it exists, else its folder and its name), and returns the
// path chosen, in UTF-8. Nothing when the user cancels, or chooses a name that is not UTF-8
// (a text field could not hold it).
std::optional<std::string> ChooseFile(GtkWindow* parent, TFileChooserMode mode,
                                      std::string_view title, std::string_view current_path);

}  // namespace splitta::components

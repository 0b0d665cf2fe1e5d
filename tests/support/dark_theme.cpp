// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/dark_theme.h"

#include <string_view>

namespace splitta::testing {

namespace {

// Binds a GTK 2 style to one widget name and gives that name to the toplevels that should look
// dark.
constexpr const char* kWindowName = "splitta-dark-theme";

// The style, and the widgets it is for: everything inside a toplevel named kWindowName.
constexpr const char* kDarkGtkrc = R"(
style "splitta-test-dark" {
  fg[NORMAL] = "#e0e0e0"
  fg[PRELIGHT] = "#ffffff"
  fg[ACTIVE] = "#e0e0e0"
  fg[SELECTED] = "#ffffff"
  fg[INSENSITIVE] = "#8a8a8a"
  bg[NORMAL] = "#2b2b2b"
  bg[PRELIGHT] = "#3c3c3c"
  bg[ACTIVE] = "#1e1e1e"
  bg[SELECTED] = "#215d9c"
  bg[INSENSITIVE] = "#2b2b2b"
  text[NORMAL] = "#e0e0e0"
  base[NORMAL] = "#1e1e1e"
}
widget "splitta-dark-theme*" style "splitta-test-dark"
)";
// The pattern in the literal repeats the name by hand; this stops the build if the two drift
// apart.
static_assert(std::string_view(kDarkGtkrc).find(kWindowName) != std::string_view::npos);

}  // namespace

void UseDarkTheme(GtkWidget* toplevel) {
  // The parsed style stays for the whole process, so once is enough.
  static const bool parsed = [] {
    gtk_rc_parse_string(kDarkGtkrc);
    return true;
  }();
  static_cast<void>(parsed);
  gtk_widget_set_name(toplevel, kWindowName);
  // Makes GTK look up the styles again under the new name, for the widgets inside too.
  gtk_widget_reset_rc_styles(toplevel);
}

}  // namespace splitta::testing

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

namespace splitta::testing {

// Gives `toplevel` and everything in it a dark GTK 2 theme, as a user's gtkrc does: light
// text (fg[NORMAL] "#e0e0e0") on dark grey. Only toplevels passed here get it, so the other
// tests of a process keep the default look.
void UseDarkTheme(GtkWidget* toplevel);

}  // namespace splitta::testing

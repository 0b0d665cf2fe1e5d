// SPDX-License-Identifier: GPL-3.0-or-later
// main() of every test executable that needs GTK: a display (Xvfb when none is set), the
// toolkit started, then the tests.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/support/virtual_display.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A forking death test would share the X connection with its parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  splitta::testing::VirtualDisplay display;
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "cannot open display %s\n", display.Name().c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}

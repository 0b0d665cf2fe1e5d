// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace splitta::ui {

// The design of the main window, as compiled into the program (resource "TFORM1").
std::string Form1DesignText();

}  // namespace splitta::ui

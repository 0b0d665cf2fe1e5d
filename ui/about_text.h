// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace splitta::ui {

// The description of the tool that "?" shows: eight lines separated by CR LF, no line end
// after the last.
std::string AboutText();

}  // namespace splitta::ui

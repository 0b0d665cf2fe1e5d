// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The title of the application, taken from the name of the running executable.
namespace splitta::ui {

// The file name of `path` (the part after the last "/") without its last "." and what follows.
std::string TitleFromExecutablePath(std::string_view path);

// TitleFromExecutablePath of the running executable with symbolic links resolved; empty when
// the system does not report that path.
std::string ApplicationTitle();

}  // namespace splitta::ui

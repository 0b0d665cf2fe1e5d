// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace splitta::conversion {

// What --version prints, the same for the window and the command line: the program's name and
// the version of this build, the kernel in use, the copyright and the licence.
std::string VersionText(std::string_view program, std::string_view kernel);

}  // namespace splitta::conversion

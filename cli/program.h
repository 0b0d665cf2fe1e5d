// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace splitta::cli {

// What --version prints: name and version, the kernel in use, the copyright and the licence.
std::string VersionText(std::string_view kernel);

// Runs splitta-cli with its command line on the process's standard streams and returns the
// exit status: 0 on success, 1 when any file failed, 2 for a usage error or a kernel asked for
// with SPLITTA_KERNEL that this build or processor cannot run.
int RunProgram(int argc, char* argv[]);

}  // namespace splitta::cli

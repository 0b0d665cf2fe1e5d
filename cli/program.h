#pragma once

namespace splitta::cli {

// The version the program reports, from the project's version.
const char* VersionText();

// Runs splitta-cli with its command line on the process's standard streams and returns the
// exit status: 0 on success, 1 when any file failed, 2 for a usage error or a kernel asked for
// with SPLITTA_KERNEL that this build or processor cannot run.
int RunProgram(int argc, char* argv[]);

}  // namespace splitta::cli

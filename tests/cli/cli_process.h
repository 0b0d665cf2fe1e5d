#pragma once

#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

namespace splitta::testing {

// How splitta-cli is started: its working directory and standard streams, and limits that
// apply to it alone.
struct TCliSetup {
  std::string working_directory;  // empty: the test's own
  std::string standard_input = "/dev/null";
  std::string standard_output;     // empty: captured
  bool append_output = false;      // open standard_output for appending rather than truncate it
  bool input_is_terminal = false;  // a pseudo-terminal instead of standard_input
  bool error_is_terminal = false;  // a pseudo-terminal, whose output is captured
  std::vector<std::pair<int, rlim_t>> limits;
  bool ignore_file_size_signal = false;  // a write past RLIMIT_FSIZE then fails (EFBIG)
  // Variables set for it alone, over the test's own environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

struct TCliRun {
  int status = -1;  // the exit status, or minus the signal that ended the program
  std::string output;
  std::string error;  // what reached standard error, also through the terminal
};

// Runs the splitta-cli executable of this build with `arguments` and waits for it.
TCliRun RunCli(const std::vector<std::string>& arguments, const TCliSetup& setup = {});

}  // namespace splitta::testing

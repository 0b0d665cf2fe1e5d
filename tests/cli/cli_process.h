// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/system_calls.h"

namespace splitta::testing {

// How splitta-cli is started: its working directory and standard streams, and limits that
// apply to it alone.
struct TCliSetup {
  std::string working_directory;  // empty: the test's own
  std::string standard_input = "/dev/null";
  // When set, standard input is a pipe that gets these bytes and is then closed, or stays open
  // with nothing more to read until the program has ended (an input that has gone idle).
  std::optional<std::string> piped_input;
  bool input_stays_open = false;
  // Called once the first `input_prefix` bytes of the piped input are written. A pipe holds
  // 64 KiB, so with a longer prefix the program has begun to read by then.
  std::size_t input_prefix = 0;
  std::function<void()> after_input_prefix;
  bool close_input = false;        // start with standard input closed
  std::string standard_output;     // empty: captured
  bool append_output = false;      // open standard_output for appending rather than truncate it
  bool read_write_output = false;  // open standard_output for reading and writing, as 1<> does
  bool input_is_terminal = false;  // a pseudo-terminal instead of standard_input
  bool error_is_terminal = false;  // a pseudo-terminal, whose output is captured
  std::vector<std::pair<int, rlim_t>> limits;
  bool ignore_file_size_signal = false;  // a write past RLIMIT_FSIZE then fails (EFBIG)
  bool drop_to_nobody = false;           // run as the unprivileged user; needs a root runner
  bool without_change_watches = false;   // no inotify instance can be had (GiveUpChangeWatches)
  bool close_output = false;             // start with standard output closed
  bool output_to_closed_pipe = false;    // standard output is a pipe nobody reads any more
  bool ignore_pipe_signal = false;       // a write to a closed pipe then fails (EPIPE)
  // Changes to the environment: "NAME=value" sets NAME, "NAME" alone removes it.
  std::vector<std::string> environment;
};

struct TCliRun {
  int status = -1;  // the exit status, or minus the signal that ended the program
  std::string output;
  std::string error;       // what reached standard error, also through the terminal
  bool timed_out = false;  // it did not end in time and was killed
};

// The splitta-cli executable of this build, started with `arguments`. It is killed and reaped
// if the object goes away before Wait().
class TCliProcess {
 public:
  TCliProcess(const std::vector<std::string>& arguments, const TCliSetup& setup = {});
  ~TCliProcess();
  TCliProcess(const TCliProcess&) = delete;
  TCliProcess& operator=(const TCliProcess&) = delete;

  pid_t Pid() const noexcept { return pid_; }
  // Waits until the program ends, or kills it after `deadline` (zero: no deadline).
  TCliRun Wait(std::chrono::milliseconds deadline = std::chrono::milliseconds::zero());

 private:
  struct TTerminal {
    files::TFileDescriptor master;
    files::TFileDescriptor slave;
  };

  TCliSetup setup_;
  std::optional<TTerminal> terminal_;
  files::TFileDescriptor output_;
  files::TFileDescriptor error_;
  files::TFileDescriptor piped_input_;  // the writing end of the piped input
  std::thread feeder_;
  pid_t pid_ = -1;
};

// Runs the splitta-cli executable of this build with `arguments` and waits for it.
TCliRun RunCli(const std::vector<std::string>& arguments, const TCliSetup& setup = {});

}  // namespace splitta::testing

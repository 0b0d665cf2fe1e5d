// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <string>

// What becomes of a file step when a signal ends the program: the signals whose default action
// ends it and that another program may send (SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,
// SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR, SIGIO, SIGSTKFLT and the real-time
// signals; SIGXFSZ is ignored by the programs, and the signals of a fault in the program itself
// are left alone). SIGKILL cannot be caught; that is why temporary files have no name at all
// wherever the file system allows it, and why an old file is only ever overwritten in place
// when it cannot be replaced.
namespace splitta::files {

// Keeps a directory entry listed for removal should one of those signals end the program while
// the object lives, so that an interrupted replacement leaves no half-written file behind under
// a temporary name. The handlers are installed with the first entry of a process, and only for
// signals whose disposition is the default then: an ignored signal stays ignored. After removing
// the listed entries, the handler ends the program by the same signal.
class TRemovalOnSignal {
 public:
  // `directory_fd` must stay open while the object lives.
  TRemovalOnSignal(int directory_fd, const std::string& name);
  ~TRemovalOnSignal();
  TRemovalOnSignal(const TRemovalOnSignal&) = delete;
  TRemovalOnSignal& operator=(const TRemovalOnSignal&) = delete;

 private:
  int slot_ = -1;  // -1 when the list was full: the entry is then only removed by its owner
};

// Holds those signals back while the object lives, for a step that must not stop half-way,
// such as overwriting a file in place: one that arrives meanwhile takes effect, as it would
// have, when the object goes away. Signals that are ignored stay ignored.
class THeldBackTermination {
 public:
  THeldBackTermination();
  ~THeldBackTermination();
  THeldBackTermination(const THeldBackTermination&) = delete;
  THeldBackTermination& operator=(const THeldBackTermination&) = delete;

 private:
  struct TSaved {
    int signal_number;
    struct sigaction action;
  };

  TSaved saved_[64] = {};
  int saved_count_ = 0;
};

}  // namespace splitta::files

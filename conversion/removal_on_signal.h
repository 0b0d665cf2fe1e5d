#pragma once

#include <string>

namespace splitta::conversion {

// Keeps a directory entry listed for removal should the program be ended by SIGINT, SIGTERM or
// SIGHUP while the object lives, so that an interrupted replacement leaves no half-written file
// behind under a temporary name. The handlers are installed on first use, and only for signals
// whose disposition is still the default: an ignored signal stays ignored. After removing the
// listed entries, the handler ends the program by the same signal.
//
// SIGKILL cannot be caught; that is why temporary files have no name at all wherever the file
// system allows it.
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

}  // namespace splitta::conversion

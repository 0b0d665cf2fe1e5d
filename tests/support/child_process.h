// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace splitta::testing {

// The unprivileged user and group ("nobody") that tests of permission failures run as.
inline constexpr uid_t kNobodyId = 65534;

// What a child does before its body runs. Limits and identities change only in the child.
struct TChildSetup {
  std::function<void()> before;                // runs first, still with full rights and limits
  bool drop_to_nobody = false;                 // needs a root test runner
  std::vector<std::pair<int, rlim_t>> limits;  // resource and value, as soft and hard limit
  bool ignore_file_size_signal = false;        // a write past RLIMIT_FSIZE then fails (EFBIG)
};

struct TChildOutcome {
  bool returned = false;  // the body returned; `report` is its result
  std::string report;     // else what went wrong: an exception's text, a signal, a failed setup
};

// Runs `body` in a forked child after `setup` and hands back the string it returns, through a
// pipe. The child ends with _exit, so nothing of the test runner's state is torn down twice.
TChildOutcome RunInChild(const std::function<std::string()>& body, const TChildSetup& setup = {});

// A program started with arguments, killed and reaped when the object goes away.
class TRunningProgram {
 public:
  explicit TRunningProgram(const std::vector<std::string>& arguments);
  ~TRunningProgram();
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace splitta::testing

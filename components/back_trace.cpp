#include "components/back_trace.h"

#include <execinfo.h>

#include <array>

namespace splitta::components {

void WriteBackTrace(int fd) noexcept {
  constexpr int kMaxFrames = 64;
  std::array<void*, kMaxFrames> frames{};
  const int count = backtrace(frames.data(), kMaxFrames);
  backtrace_symbols_fd(frames.data(), count, fd);
}

}  // namespace splitta::components

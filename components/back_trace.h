#pragma once

// Writes the call stack of the caller, one frame per line, to a file descriptor.
namespace splitta::components {

// Uses only async-signal-safe output, so it also works while the C++ streams are in an
// unknown state. Buffered standard output should be flushed by the caller first.
void WriteBackTrace(int fd) noexcept;

}  // namespace splitta::components

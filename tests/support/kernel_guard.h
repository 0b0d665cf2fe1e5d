#pragma once

#include "conversion/wide_kernel.h"

// The conversions pick their kernel from a process-wide switch; tests and the fuzzer run each
// check under both kernels through it.
namespace splitta::testing {

enum class TKernel { kPortable, kWide };

inline constexpr TKernel kKernels[] = {TKernel::kPortable, TKernel::kWide};

inline const char* KernelName(TKernel kernel) {
  return kernel == TKernel::kWide ? "Wide" : "Portable";
}

// Whether this processor can run `kernel`: the portable one runs everywhere.
inline bool KernelSupported(TKernel kernel) {
  return kernel == TKernel::kPortable || conversion::WideKernelSupported();
}

// Chooses `kernel` for the whole process while it lives, then restores the previous choice.
// Choosing the wide kernel where it is not supported leaves the portable one in use.
class TKernelGuard {
 public:
  explicit TKernelGuard(TKernel kernel) : previous_(conversion::WideKernelEnabled()) {
    conversion::SetWideKernelEnabled(kernel == TKernel::kWide);
  }
  ~TKernelGuard() { conversion::SetWideKernelEnabled(previous_); }
  TKernelGuard(const TKernelGuard&) = delete;
  TKernelGuard& operator=(const TKernelGuard&) = delete;

 private:
  bool previous_;
};

}  // namespace splitta::testing

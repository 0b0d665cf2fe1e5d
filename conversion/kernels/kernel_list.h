// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/kernel.h"

// The kernels of the processor architecture this build is for, each defined in a source of its
// own that only this architecture compiles.
namespace splitta::conversion {

#if defined(__x86_64__)
extern const TKernel kSse2Kernel;
extern const TKernel kSsse3Kernel;
extern const TKernel kAvx2Kernel;
extern const TKernel kAvx512Kernel;
#elif defined(__aarch64__)
extern const TKernel kNeonKernel;
#endif

}  // namespace splitta::conversion

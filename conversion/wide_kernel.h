#pragma once

#include <cstddef>

#include "conversion/split_kernel.h"

// Kernels for processors with 64-byte vectors (AVX-512 with byte compress and expand) and BMI2.
// They do what DropLineBreaks and SplitBytes do, 64 bytes and 21 or 32 bytes per step, without
// a branch per mark, and read and write exactly the bytes they are given: loads and stores of
// partial blocks are masked.
namespace splitta::conversion {

// Whether this processor (and its operating system) can run the wide kernels.
bool WideKernelSupported();

// Whether the conversions use the wide kernels: where they are supported, unless switched off.
bool WideKernelEnabled();
// Switches the wide kernels on or off for the whole process, so that tests and benchmarks can
// run both; switching them on where they are not supported leaves them off.
void SetWideKernelEnabled(bool enabled);

// Copies the bytes of [in, end) that are not CR or LF to `out` and returns the end of what it
// wrote. `out` may be `in` (in place) or any place that stays at or before the byte being read.
char* DropLineBreaksWide(const char* in, const char* end, char* out);

// SplitBytes<false> for the wide kernels: splits [in, end), which holds no line ends to drop,
// into `out`, which needs room for the exact result only. `in` and `out` may overlap when
// `out` + (1 + break size) * k <= `in` + k for every k up to the input size, so that no byte
// is overwritten before it is read.
char* SplitBytesWide(const char* in, const char* end, char* out, TLineBreak line_break,
                     bool& in_dollar_run);

}  // namespace splitta::conversion

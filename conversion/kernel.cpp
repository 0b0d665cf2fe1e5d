// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernel.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/kernels/kernel_list.h"

namespace splitta::conversion {
namespace {

// Every kernel name of every build, for telling a kernel of another architecture from a typo.
constexpr std::array<std::string_view, 6> kAllKernelNames = {"scalar", "sse2",   "ssse3",
                                                             "avx2",   "avx512", "neon"};

// BestKernel takes the last supported entry, so the order, plainest first, decides which kernel
// runs by default.
const TKernel* const kBuiltKernels[] = {
    &ScalarKernel(),
#if defined(__x86_64__)
    &kSse2Kernel,    &kSsse3Kernel, &kAvx2Kernel, &kAvx512Kernel,
#elif defined(__aarch64__)
    &kNeonKernel,
#endif
};

// "a, b or c".
std::string NameList(std::span<const std::string_view> names) {
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The separator goes in front of every name but the first: of three names, the second gets ",
    // " and the third " or ".
    if (k != 0) list += k + 1 == names.size() ? " or " : ", ";
    list += names[k];
  }
  return list;
}

// `text` with every byte that is not printable ASCII shown as '?', so that a value from the
// environment cannot send control sequences to a terminal through a message.
std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& byte : shown) {
    // Bytes from 0x80 up are caught whether char is signed (negative, so below 0x20) or unsigned
    // (above 0x7E).
    if (byte < 0x20 || byte > 0x7E) byte = '?';
  }
  return shown;
}

std::string BuiltKernelNames() {
  std::vector<std::string_view> names;
  for (const TKernel* kernel : BuiltKernels()) names.push_back(kernel->name);
  return NameList(names);
}

}  // namespace

std::span<const TKernel* const> BuiltKernels() { return kBuiltKernels; }

const TKernel& BestKernel() {
  static const TKernel& best = []() -> const TKernel& {
    const auto kernels = BuiltKernels();
    // Searches from the fast end. The result is dereferenced unchecked, which relies on the scalar
    // kernel, first in the table, being supported everywhere.
    return **std::find_if(kernels.rbegin(), kernels.rend(),
                          [](const TKernel* kernel) { return kernel->supported(); });
  }();
  return best;
}

const TKernel* KernelFromEnvironment(std::string& problem) {
  const char* const requested = std::getenv("SPLITTA_KERNEL");
  if (requested == nullptr || *requested == '\0') return &BestKernel();
  const std::string_view name = requested;
  for (const TKernel* kernel : BuiltKernels()) {
    if (kernel->name != name) continue;
    if (kernel->supported()) return kernel;
    // A built kernel that cannot run here is an error, not a silent fall back to another one.
    problem = "SPLITTA_KERNEL: this processor cannot run the " + std::string(name) + " kernel";
    return nullptr;
  }
  // Built names were handled in the loop, so a match here belongs to another architecture: "neon"
  // on x86-64, for example.
  if (std::find(kAllKernelNames.begin(), kAllKernelNames.end(), name) != kAllKernelNames.end()) {
    problem = "SPLITTA_KERNEL: the " + std::string(name) +
              " kernel is not built for this processor architecture (this build has " +
              BuiltKernelNames() + ")";
  } else {
    // Only this branch shows text that matched no known name, hence Printable.
    problem = "SPLITTA_KERNEL: unknown kernel '" + Printable(name) + "' (" +
              NameList(kAllKernelNames) + ")";
  }
  return nullptr;
}

const TKernel& ActiveKernel() {
  static const TKernel& active = []() -> const TKernel& {
    std::string problem;
    const TKernel* const requested = KernelFromEnvironment(problem);
    // The text in `problem` is dropped here; a program that wants to report it calls
    // KernelFromEnvironment itself. Later changes to the environment have no effect on the stored
    // choice.
    return requested != nullptr ? *requested : BestKernel();
  }();
  return active;
}

}  // namespace splitta::conversion

// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/back_trace.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace splitta::components {

namespace {

struct FreeMemory {
  void operator()(char* memory) const noexcept { std::free(memory); }
};

struct DwflEnd {
  void operator()(Dwfl* dwfl) const noexcept { dwfl_end(dwfl); }
};
using TDwflPtr = std::unique_ptr<Dwfl, DwflEnd>;

// The C++ name behind a mangled one; C names and anything else come back unchanged.
std::string Demangled(const char* name) {
  int status = 0;
  const std::unique_ptr<char, FreeMemory> demangled(
      abi::__cxa_demangle(name, nullptr, nullptr, &status));
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

std::string Hex(std::uintmax_t value) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return "0x" + digits;
}

// Symbols and lines come only from the module files themselves. Separate debugging files are
// not looked for: elfutils' standard search would also ask a debuginfod server named in the
// environment, and a failure report must not wait for the network.
int NoSeparateDebugInfo(Dwfl_Module* /*module*/, void** /*user_data*/, const char* /*name*/,
                        Dwarf_Addr /*base*/, const char* /*file_name*/,
                        const char* /*debug_link_file*/, GElf_Word /*debug_link_crc*/,
                        char** /*debug_info_file_name*/) noexcept {
  return -1;
}

// The modules (program and shared libraries) mapped into this process.
TDwflPtr ReportOwnModules() {
  static const Dwfl_Callbacks kCallbacks = {
      .find_elf = dwfl_linux_proc_find_elf,
      .find_debuginfo = NoSeparateDebugInfo,
      .section_address = nullptr,
      .debuginfo_path = nullptr,
  };
  TDwflPtr dwfl(dwfl_begin(&kCallbacks));
  if (!dwfl) return nullptr;
  dwfl_report_begin(dwfl.get());
  const int failed = dwfl_linux_proc_report(dwfl.get(), getpid());
  if (dwfl_report_end(dwfl.get(), nullptr, nullptr) != 0 || failed != 0) return nullptr;
  return dwfl;
}

// One frame, known by its return address: "name+offset at file:line in module", or
// "?? in module+offset". Sets `function_start` to the address of the frame's function, or to 0
// when the function is not known.
std::string DescribeFrame(Dwfl* dwfl, std::uintptr_t return_address,
                          std::uintptr_t& function_start) {
  function_start = 0;
  // A return address can lie just past the end of its function when the call was the
  // function's last instruction: the byte before it belongs to the calling function for sure.
  const Dwarf_Addr address = return_address - 1;
  Dwfl_Module* module = dwfl != nullptr ? dwfl_addrmodule(dwfl, address) : nullptr;
  if (module == nullptr) return "?? " + Hex(return_address);

  Dwarf_Addr module_start = 0;
  const char* module_name =
      dwfl_module_info(module, nullptr, &module_start, nullptr, nullptr, nullptr, nullptr, nullptr);
  const std::string where = module_name != nullptr ? module_name : "??";
  GElf_Off offset = 0;
  GElf_Sym symbol{};
  const char* function =
      dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr);
  if (function == nullptr) return "?? in " + where + "+" + Hex(return_address - module_start);

  function_start = address - offset;
  std::string text = Demangled(function) + "+" + Hex(return_address - function_start);
  if (Dwfl_Line* source = dwfl_module_getsrc(module, address); source != nullptr) {
    int line_number = 0;
    if (const char* file =
            dwfl_lineinfo(source, nullptr, &line_number, nullptr, nullptr, nullptr)) {
      text += " at " + std::string(file) + ":" + std::to_string(line_number);
    }
  }
  return text + " in " + where;
}

// The frames one a line, numbered from #0. Appended piece by piece: GCC 12 at -O3 takes the
// chained concatenation for an overlapping copy (-Wrestrict).
std::string NumberedLines(std::span<const std::string> frames) {
  std::string text;
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    text += '#';
    text += std::to_string(frame);
    text += ' ';
    text += frames[frame];
    text += '\n';
  }
  return text;
}

}  // namespace

std::string DescribeFrames(std::span<void* const> frames) {
  const TDwflPtr dwfl = ReportOwnModules();
  std::vector<std::string> described;
  for (void* const frame : frames) {
    std::uintptr_t function_start = 0;
    described.push_back(
        DescribeFrame(dwfl.get(), reinterpret_cast<std::uintptr_t>(frame), function_start));
  }
  return NumberedLines(described);
}

std::string BackTrace() {
  constexpr int kMaxFrames = 64;
  std::array<void*, kMaxFrames> frames{};
  const auto count = static_cast<std::size_t>(backtrace(frames.data(), kMaxFrames));
  const TDwflPtr dwfl = ReportOwnModules();
  // The trace starts below this function's own frame. Which frame that is depends on what
  // stands between it and the C library's walker (a sanitizer puts a frame of its own there).
  const auto self = reinterpret_cast<std::uintptr_t>(&BackTrace);
  std::vector<std::string> described;
  std::size_t first = 0;
  for (std::size_t frame = 0; frame < count; ++frame) {
    std::uintptr_t function_start = 0;
    described.push_back(
        DescribeFrame(dwfl.get(), reinterpret_cast<std::uintptr_t>(frames[frame]), function_start));
    if (function_start == self && first == 0) first = frame + 1;
  }
  return NumberedLines(std::span<const std::string>(described).subspan(first));
}

}  // namespace splitta::components

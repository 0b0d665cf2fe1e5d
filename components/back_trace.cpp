#include "components/back_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace splitta::components {

namespace {

struct FreeMemory {
  void operator()(char* memory) const noexcept { std::free(memory); }
};

// The C++ name behind a mangled one; C names and anything else come back unchanged.
std::string Demangled(const char* name) {
  int status = 0;
  const std::unique_ptr<char, FreeMemory> demangled(
      abi::__cxa_demangle(name, nullptr, nullptr, &status));
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

std::string Hex(std::uintptr_t value) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return "0x" + digits;
}

std::string FrameLine(int number, void* return_address) {
  const auto address = reinterpret_cast<std::uintptr_t>(return_address);
  std::string line = "#" + std::to_string(number) + " ";
  Dl_info info{};
  // A return address can lie just past the end of its function when the call was the
  // function's last instruction: the byte before it belongs to the caller for sure.
  if (dladdr(reinterpret_cast<void*>(address - 1), &info) == 0 || info.dli_fname == nullptr) {
    return line + "?? " + Hex(address);
  }
  if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
    return line + Demangled(info.dli_sname) + "+" +
           Hex(address - reinterpret_cast<std::uintptr_t>(info.dli_saddr)) + " in " +
           info.dli_fname;
  }
  return line + "?? in " + info.dli_fname + "+" +
         Hex(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

}  // namespace

std::string BackTrace() {
  constexpr int kMaxFrames = 64;
  std::array<void*, kMaxFrames> frames{};
  const int count = backtrace(frames.data(), kMaxFrames);
  std::string text;
  for (int frame = 1; frame < count; ++frame) {
    text += FrameLine(frame - 1, frames[static_cast<std::size_t>(frame)]);
    text += '\n';
  }
  return text;
}

}  // namespace splitta::components

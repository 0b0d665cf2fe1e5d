#pragma once

#include <string>

// The call stack of the running thread as text for a bug report.
namespace splitta::components {

// The caller's stack, innermost frame first, one line per frame:
//
//   #2 splitta::components::TButton::OnClicked(_GtkButton*, void*)+0x2d in /usr/bin/splitta
//   #3 ?? in /usr/bin/splitta+0x1f3a4
//
// A frame shows the demangled name of its function and the offset into it where the module
// exports that name (programs on this layer export their own), else the offset into the
// module, which `addr2line -f -C -e MODULE OFFSET` turns into a name. The frame of BackTrace
// itself is left out.
std::string BackTrace();

}  // namespace splitta::components

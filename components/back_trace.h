// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>

// The call stack of the running thread as text for a bug report.
namespace splitta::components {

// The caller's stack, innermost frame first, one line per frame:
//
//   #2 splitta::components::TButton::OnClicked(_GtkButton*, void*)+0x2d at
//      /src/components/controls/button.cpp:12 in /usr/bin/splitta            (one line)
//   #5 g_closure_invoke+0x160 in /lib/x86_64-linux-gnu/libgobject-2.0.so.0
//   #6 ?? in /lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0+0x8ea96
//
// Each frame shows its function's name, demangled, and the offset into it, the source line
// where the module file holds debugging information (in code the compiler inlined, the line
// of the inlined code), and the module. A frame without a known
// name shows the offset into the module instead, which `addr2line -f -C -e MODULE OFFSET`
// turns into a name where debugging information for the module can be had. The frame of
// BackTrace itself is left out.
std::string BackTrace();

// The same lines for return addresses captured elsewhere (diagnostics::TRaisePoint), from #0
// for the first of them.
std::string DescribeFrames(std::span<void* const> frames);

}  // namespace splitta::components

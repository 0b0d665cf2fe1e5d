// SPDX-License-Identifier: GPL-3.0-or-later
// The back trace of the diagnostic output: one line per frame, functions by their C++ names.
#include "components/back_trace.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagnostics/raise_point.h"

// Callers with names of their own (external linkage, so the test program exports them) and
// without (internal linkage). Neither may be inlined or end in a tail call, or its frame would
// not be on the stack.
namespace splitta::components::back_trace_probe {

[[gnu::noinline]] void TraceFromNamedFunction(int depth, std::string& trace) {
  if (depth > 0) {
    TraceFromNamedFunction(depth - 1, trace);
  } else {
    trace = BackTrace();
  }
  asm volatile("" ::: "memory");
}

// A failure that keeps where it was raised, as the engine's failures do.
struct TProbeFailure : std::runtime_error, diagnostics::TRaisePoint {
  explicit TProbeFailure(diagnostics::TSourcePlace where = diagnostics::TSourcePlace::Here())
      : std::runtime_error("probe"), diagnostics::TRaisePoint(where) {}
};

[[gnu::noinline]] void RaiseFromNamedFunction(int depth) {
  if (depth > 0) {
    RaiseFromNamedFunction(depth - 1);
  } else {
    throw TProbeFailure();
  }
  asm volatile("" ::: "memory");
}

}  // namespace splitta::components::back_trace_probe

namespace splitta::components {
namespace {

constexpr int kUnexportedFirstLine = __LINE__ + 1;
[[gnu::noinline]] std::string TraceFromUnexportedFunction() {
  std::string trace = BackTrace();
  asm volatile("" ::: "memory");
  return trace;
}
constexpr int kUnexportedLastLine = __LINE__ - 1;

void TraceFromSignalHandler(GtkButton* /*button*/, gpointer trace) noexcept {
  *static_cast<std::string*>(trace) = BackTrace();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// What follows `prefix` in `line` up to the next blank or the end; nothing when the line does
// not hold the prefix.
std::optional<std::string> After(const std::string& line, const std::string& prefix) {
  const std::size_t begin = line.find(prefix);
  if (begin == std::string::npos) return std::nullopt;
  const std::size_t from = begin + prefix.size();
  return line.substr(from, line.find(' ', from) - from);
}

bool IsHexNumber(const std::string& text) {
  return text.size() > 2 && text.starts_with("0x") &&
         text.find_first_not_of("0123456789abcdef", 2) == std::string::npos;
}

TEST(BackTraceTest, NamesOurFunctionsDemangledOneFramePerLine) {
  std::string trace;
  back_trace_probe::TraceFromNamedFunction(2, trace);
  const std::vector<std::string> lines = Lines(trace);
  ASSERT_GE(lines.size(), 4u);
  // Innermost first, BackTrace itself left out: the three calls of the probe.
  for (std::size_t frame = 0; frame < 3; ++frame) {
    EXPECT_TRUE(lines[frame].starts_with(
        "#" + std::to_string(frame) +
        " splitta::components::back_trace_probe::TraceFromNamedFunction(int, "))
        << lines[frame];
  }
  for (std::size_t frame = 0; frame < lines.size(); ++frame) {
    EXPECT_TRUE(lines[frame].starts_with("#" + std::to_string(frame) + " ")) << lines[frame];
    EXPECT_NE(lines[frame].find(" in /"), std::string::npos) << lines[frame];
  }
}

TEST(BackTraceTest, NamesFunctionsTheProgramDoesNotExportWithTheirSourceLine) {
  const std::vector<std::string> lines = Lines(TraceFromUnexportedFunction());
  ASSERT_FALSE(lines.empty());
  const std::string& line = lines[0];
  const auto offset =
      After(line, "#0 splitta::components::(anonymous namespace)::TraceFromUnexportedFunction()+");
  ASSERT_TRUE(offset && IsHexNumber(*offset)) << line;
  const auto source_line = After(line, "/tests/components/back_trace_test.cpp:");
  ASSERT_TRUE(source_line) << line;
  // The optimiser may give the call the line of any statement of the function.
  EXPECT_GE(std::stoi(*source_line), kUnexportedFirstLine) << line;
  EXPECT_LE(std::stoi(*source_line), kUnexportedLastLine) << line;
  EXPECT_TRUE(line.ends_with("components_tests")) << line;
}

// The calls that raised a failure are gone from the stack once it is caught: the failure
// itself must have kept them, and the raising function's name.
TEST(BackTraceTest, FailureKeepsTheCallsThatRaisedIt) {
  try {
    back_trace_probe::RaiseFromNamedFunction(2);
    FAIL() << "the probe raises";
  } catch (const back_trace_probe::TProbeFailure& failure) {
    EXPECT_STREQ(failure.RaisedIn().function, "RaiseFromNamedFunction");
    EXPECT_TRUE(std::string(failure.RaisedIn().file).ends_with("back_trace_test.cpp"))
        << failure.RaisedIn().file;
    const std::vector<std::string> lines = Lines(DescribeFrames(failure.Frames()));
    ASSERT_GE(lines.size(), 4u);
    // The capture itself is left out: the trace starts in the failure's constructor, which the
    // compiler may have put into the raising function.
    EXPECT_EQ(lines[0].find("TRaisePoint"), std::string::npos) << lines[0];
    std::vector<std::size_t> raising;
    for (std::size_t frame = 0; frame < lines.size(); ++frame) {
      EXPECT_TRUE(lines[frame].starts_with("#" + std::to_string(frame) + " ")) << lines[frame];
      // The part of a function that only raises may be compiled apart, as "[clone .cold]".
      if (lines[frame].find(
              " splitta::components::back_trace_probe::RaiseFromNamedFunction(int)") !=
          std::string::npos) {
        raising.push_back(frame);
      }
    }
    // All three calls, innermost first, one after the other, from the first or second frame.
    ASSERT_EQ(raising.size(), 3u) << DescribeFrames(failure.Frames());
    EXPECT_LE(raising[0], 1u);
    EXPECT_EQ(raising[2], raising[0] + 2);
    EXPECT_NE(lines[raising[2] + 1].find("FailureKeepsTheCallsThatRaisedIt"), std::string::npos)
        << lines[raising[2] + 1];
  }
}

TEST(BackTraceTest, FrameWithoutANameGivesTheOffsetInItsModule) {
  // GObject emits signals through functions of its own that its library does not export.
  std::string trace;
  GtkWidget* button = gtk_button_new();
  g_object_ref_sink(button);
  g_signal_connect(button, "clicked", G_CALLBACK(TraceFromSignalHandler), &trace);
  gtk_button_clicked(GTK_BUTTON(button));
  g_object_unref(button);
  const std::vector<std::string> lines = Lines(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(
      lines[0].starts_with("#0 splitta::components::(anonymous namespace)::"
                           "TraceFromSignalHandler(_GtkButton*, void*)+0x"))
      << lines[0];
  // "#N ?? in /usr/lib/.../libgobject-2.0.so.0+0x29076"
  const bool unnamed_frame_found = std::any_of(lines.begin(), lines.end(), [](const auto& line) {
    const auto module_and_offset = After(line, " ?? in /");
    return module_and_offset && module_and_offset->find("libgobject-2.0.so") != std::string::npos &&
           IsHexNumber(module_and_offset->substr(module_and_offset->rfind('+') + 1));
  });
  EXPECT_TRUE(unnamed_frame_found) << trace;
}

}  // namespace
}  // namespace splitta::components

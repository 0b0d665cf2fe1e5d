// The back trace of the diagnostic output: one line per frame, functions by their C++ names.
#include "components/back_trace.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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
  const std::regex frame_line(R"(#(\d+) .+ in .+)");
  for (std::size_t frame = 0; frame < lines.size(); ++frame) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[frame], match, frame_line)) << lines[frame];
    EXPECT_EQ(match[1], std::to_string(frame));
  }
}

TEST(BackTraceTest, NamesFunctionsTheProgramDoesNotExportWithTheirSourceLine) {
  const std::vector<std::string> lines = Lines(TraceFromUnexportedFunction());
  ASSERT_FALSE(lines.empty());
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      lines[0], match,
      std::regex(R"(#0 splitta::components::\(anonymous namespace\)::)"
                 R"(TraceFromUnexportedFunction\(\)\+0x[0-9a-f]+ at )"
                 R"(/.*/tests/components/back_trace_test\.cpp:(\d+) in /.*components_tests)")))
      << lines[0];
  // The optimiser may give the call the line of any statement of the function.
  EXPECT_GE(std::stoi(match[1]), kUnexportedFirstLine);
  EXPECT_LE(std::stoi(match[1]), kUnexportedLastLine);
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
  const std::regex unnamed(R"(#\d+ \?\? in /\S*libgobject-2\.0\.so\S*\+0x[0-9a-f]+)");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return std::regex_match(line, unnamed);
  })) << trace;
}

}  // namespace
}  // namespace splitta::components

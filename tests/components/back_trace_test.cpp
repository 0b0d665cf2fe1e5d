// The back trace of the diagnostic output: one line per frame, functions by their C++ names.
#include "components/back_trace.h"

#include <gtest/gtest.h>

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

[[gnu::noinline]] std::string TraceFromUnexportedFunction() {
  std::string trace = BackTrace();
  asm volatile("" ::: "memory");
  return trace;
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

TEST(BackTraceTest, FrameWithoutAnExportedNameGivesTheOffsetInItsModule) {
  const std::vector<std::string> lines = Lines(TraceFromUnexportedFunction());
  ASSERT_FALSE(lines.empty());
  // No neighbouring name is borrowed for it: the offset is what addr2line needs.
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex(R"(#0 \?\? in .*components_tests\+0x[0-9a-f]+)")))
      << lines[0];
}

}  // namespace
}  // namespace splitta::components

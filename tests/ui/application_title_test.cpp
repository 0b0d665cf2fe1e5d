#include "ui/application_title.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace splitta::ui {
namespace {

struct TitleCase {
  const char* name;
  std::string path;
  std::string want;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TitleCase& test_case, std::ostream* out) { *out << test_case.name; }

const TitleCase kTitleCases[] = {
    {"ExtensionDropped", "/opt/tools/splitta.bin", "splitta"},
    {"NoExtension", "/opt/tools/splitta", "splitta"},
    {"HiddenNameIsAllExtension", "/opt/tools/.splitta", ""},
    {"OnlyLastExtensionDropped", "a.b.c", "a.b"},
    {"Empty", "", ""},
    {"DotInDirectoryOnly", "/opt/tools.d/splitta", "splitta"},
    {"TrailingSlash", "/opt/tools/", ""},
    {"TrailingDot", "/opt/splitta.", "splitta"},
    {"RootFile", "/splitta.bin", "splitta"},
};

class TitleFromExecutablePathTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleFromExecutablePathTest, KeepsFileNameWithoutLastExtension) {
  EXPECT_EQ(TitleFromExecutablePath(GetParam().path), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleFromExecutablePathTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ApplicationTitleTest, IsTheNameOfTheRunningExecutable) {
  EXPECT_EQ(ApplicationTitle(), "ui_tests");
}

}  // namespace
}  // namespace splitta::ui

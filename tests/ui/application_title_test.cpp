// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application_title.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <ostream>
#include <string>

namespace splitta::ui {
namespace {

// Checks how the program's title is derived from the path of its executable. A table feeds fixed
// paths to TitleFromExecutablePath, and two more tests ask ApplicationTitle about the running
// process. The last of these starts this executable again through a symbolic link and lets the
// child run the other one, so the child's exit status carries the result.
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

// Holds only while the test executable's file is named "ui_tests", with or without an extension.
TEST(ApplicationTitleTest, IsTheNameOfTheRunningExecutable) {
  EXPECT_EQ(ApplicationTitle(), "ui_tests");
}

// A directory of its own under the system's temporary directory, removed with its contents.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "splitta-title-XXXXXX").string();
    // mkdtemp writes the final name over the X's in pattern, so path_ can be set only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TTempDir() {
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(ApplicationTitleTest, FollowsSymbolicLinksToTheExecutable) {
  // This test program, started again through a link named "alias.bin", must still find its
  // own title "ui_tests" rather than "alias".
  const TTempDir dir;
  const std::filesystem::path link = dir.Path() / "alias.bin";
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), link);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program's name is given as "alias.bin" too, so neither it nor the link's name yields
    // "ui_tests". The filter keeps the child from running this test, which would start yet another
    // child.
    execl(link.c_str(), "alias.bin",
          "--gtest_filter=ApplicationTitleTest.IsTheNameOfTheRunningExecutable",
          static_cast<char*>(nullptr));
    // Reached only when execl fails; 127 then fails the exit status check below.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace splitta::ui

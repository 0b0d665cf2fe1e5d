// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/dropped_path.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <optional>
#include <string>

namespace splitta::components {
namespace {

// Checks how the text of a drag-and-drop URI list becomes one local path, or nothing when it is
// refused. A table pairs each list with the wanted result, and one parameterised test runs
// LocalPathFromDrop on each row. A separate test covers this machine's own host name, which is
// known only at run time and so cannot stand in the table.
struct Case {
  std::string name;
  std::string uri_list;
  // Empty means that the drop must be refused, which differs from an empty path.
  std::optional<std::string> want;
};

// Escapes are decoded once: %25 gives a plain percent sign. The first entry that is neither blank
// nor a comment decides, so a web address is refused even if a file follows it. An encoded slash
// would turn one file name into two path parts, and %E9 alone is not valid UTF-8.
const Case kCases[] = {
    {"PlainFile", "file:///home/ann/notes.txt\r\n", "/home/ann/notes.txt"},
    {"NoFinalLineBreak", "file:///tmp/a.txt", "/tmp/a.txt"},
    {"LineFeedOnly", "file:///tmp/a.txt\n", "/tmp/a.txt"},
    {"SpaceIsDecoded", "file:///tmp/my%20notes.txt\r\n", "/tmp/my notes.txt"},
    {"PercentItselfIsDecoded", "file:///tmp/100%25.txt\r\n", "/tmp/100%.txt"},
    {"EncodedHashAndQuestionMark", "file:///tmp/a%23b%3Fc\r\n", "/tmp/a#b?c"},
    {"NonAsciiIsDecodedToUtf8", "file:///tmp/%C3%A9t%C3%A9/%E2%82%AC.txt\r\n",
     "/tmp/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt"},
    {"FirstOfSeveral", "file:///tmp/first.txt\r\nfile:///tmp/second.txt\r\n", "/tmp/first.txt"},
    {"CommentsAndEmptyLinesSkipped", "# from the file manager\r\n\r\nfile:///tmp/a.txt\r\n",
     "/tmp/a.txt"},
    {"LocalhostIsThisMachine", "file://localhost/tmp/a.txt\r\n", "/tmp/a.txt"},
    {"LocalhostAnyCase", "file://LocalHost/tmp/a.txt\r\n", "/tmp/a.txt"},
    {"SchemeAnyCase", "FILE:///tmp/a.txt\r\n", "/tmp/a.txt"},
    {"Directory", "file:///tmp/\r\n", "/tmp/"},
    // Refused: the field keeps what it holds.
    {"Empty", "", std::nullopt},
    {"OnlyComments", "# nothing\r\n\r\n", std::nullopt},
    {"WebAddress", "https://example.org/a.txt\r\n", std::nullopt},
    {"WebAddressFirstFileSecond", "https://example.org/a.txt\r\nfile:///tmp/a.txt\r\n",
     std::nullopt},
    {"TrashLocation", "trash:///a.txt\r\n", std::nullopt},
    {"OtherHost", "file://fileserver/srv/a.txt\r\n", std::nullopt},
    {"RelativeFileUri", "file:a.txt\r\n", std::nullopt},
    {"PlainPathIsNoUri", "/tmp/a.txt\r\n", std::nullopt},
    {"EncodedSlashRefused", "file:///tmp/a%2Fb\r\n", std::nullopt},
    {"EncodedZeroByteRefused", "file:///tmp/a%00b\r\n", std::nullopt},
    {"NotUtf8Refused", "file:///tmp/caf%E9.txt\r\n", std::nullopt},
};

class LocalPathFromDropTest : public ::testing::TestWithParam<Case> {};

TEST_P(LocalPathFromDropTest, DecodesOrRefuses) {
  const Case& c = GetParam();
  // Compares optionals, so a refusal and a wrong path both show up in the same check.
  EXPECT_EQ(LocalPathFromDrop(c.uri_list), c.want);
}

INSTANTIATE_TEST_SUITE_P(UriLists, LocalPathFromDropTest, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return case_info.param.name; });

TEST(LocalPathFromDropHostTest, ThisMachinesNameIsLocal) {
  const std::string uri = std::string("file://") + g_get_host_name() + "/tmp/a.txt\r\n";
  EXPECT_EQ(LocalPathFromDrop(uri), "/tmp/a.txt");
}

}  // namespace
}  // namespace splitta::components

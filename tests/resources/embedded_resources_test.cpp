// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/embedded_resources.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/icon_group.h"

namespace splitta::components {
namespace {

// Fetches embedded resources by name and compares them byte for byte with files read from the
// resource directory at run time. The parameterized test runs once per table row, passing both
// byte sequences to a comparison whose empty string means equal, so a failure prints the offset
// and nearby bytes. Separate tests decode the icon and look up an absent name. Spans here borrow
// the resource's memory, so the owning pointer must outlive them.
std::span<const guint8> View(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(bytes, &size));
  return {data, size};
}

std::vector<guint8> ReadSourceFile(const std::string& name) {
  std::ifstream file(std::string(SPLITTA_RESOURCE_DIR) + "/" + name, std::ios::binary);
  // Without this throw, a missing file would read as empty and show up as a content difference.
  if (!file) throw std::runtime_error("cannot open " + name);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string HexAround(std::span<const guint8> bytes, std::size_t at) {
  std::string text;
  const std::size_t from = at < 8 ? 0 : at - 8;
  for (std::size_t i = from; i < std::min(bytes.size(), at + 8); ++i) {
    // Two hex digits, a space and the terminating null.
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x ", bytes[i]);
    text += byte;
  }
  return text;
}

// Empty when the two are byte for byte the same, else where they first differ.
std::string FirstDifference(std::span<const guint8> got, std::span<const guint8> want) {
  // Passing both ends stops the walk at the shorter input. If 10 bytes match the start of 12, the
  // offset is 10, and the dumps show bytes 2 to 9 and 2 to 11.
  const auto [got_at, want_at] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  if (got_at == got.end() && want_at == want.end()) return "";
  const auto at = static_cast<std::size_t>(got_at - got.begin());
  return "first difference at offset " + std::to_string(at) + " (sizes " +
         std::to_string(got.size()) + " and " + std::to_string(want.size()) + "): got " +
         HexAround(got, at) + "| want " + HexAround(want, at);
}

struct ResourceCase {
  // Also the test's name suffix, so it must be unique and use only characters GoogleTest accepts.
  std::string name;
  std::string file;
};

void PrintTo(const ResourceCase& c, std::ostream* os) { *os << c.name; }

const ResourceCase kResourceCases[] = {
    {"MAINICON", "mainicon.ico"},
    {"TFORM1", "tform1.design"},
};

class EmbeddedResourceTest : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(EmbeddedResourceTest, HoldsTheCommittedFile) {
  const GBytesPtr bytes = LookupResource(GetParam().name);
  const std::vector<guint8> want = ReadSourceFile(GetParam().file);
  EXPECT_EQ(FirstDifference(View(bytes.get()), want), "");
}

INSTANTIATE_TEST_SUITE_P(Names, EmbeddedResourceTest, ::testing::ValuesIn(kResourceCases),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(EmbeddedResourcesTest, TheApplicationIconDecodesToSixImages) {
  const GBytesPtr icon = LookupResource("MAINICON");
  const auto images = LoadIconGroup(View(icon.get()));
  // Stops the test here on a wrong count, since front() and back() are undefined on an empty
  // vector.
  ASSERT_EQ(images.size(), 6u);
  EXPECT_EQ(gdk_pixbuf_get_width(images.front().get()), 256);
  EXPECT_EQ(gdk_pixbuf_get_width(images.back().get()), 16);
}

TEST(EmbeddedResourcesTest, AMissingResourceIsAnErrorNamingIt) {
  try {
    LookupResource("TFORM2");
    // Returns from the test without throwing by default, so the handler below sees only the
    // lookup's error.
    FAIL() << "no error for a resource that does not exist";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("TFORM2"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace splitta::components

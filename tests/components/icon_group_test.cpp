// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/icon_group.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace splitta::components {
namespace {

using Bytes = std::vector<guint8>;

// Stores the low byte first, as icon files do, so 7 becomes 07 00. It overwrites two bytes in
// place and checks no bounds, so `at + 1` must already lie inside `out`.
void PutU16(Bytes& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<guint8>(value & 0xff);
  out[at + 1] = static_cast<guint8>(value >> 8);
}

// Same low-byte-first order as PutU16: 0xfffffff0 is stored as f0 ff ff ff. The four bytes must
// exist already, because nothing here grows the vector.
void PutU32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<guint8>(value >> (8 * i));
}

// Makes room first, since PutU32 only overwrites; the value then fills the last four bytes.
void AppendU32(Bytes& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  PutU32(out, out.size() - 4, value);
}

// The defaulted comparison covers all four channels, so a pixel with the right colour but the
// wrong alpha still differs.
struct Rgba {
  guint8 r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// guint8 is a character type and would be streamed as a raw character, so each channel is widened
// to int to be readable in a failure message.
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "rgba(" << int{p.r} << "," << int{p.g} << "," << int{p.b} << "," << int{p.a} << ")";
}

// The four pixels of the 2x2 test images, top row first, left to right.
const Rgba kPngPixels[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}};
const Rgba kBitmapPixels[4] = {{200, 100, 50, 255}, {1, 2, 3, 64}, {90, 80, 70, 255}, {0, 0, 0, 0}};

// Goes through the rowstride because rows may be padded beyond width times channels. It reads four
// channels, so the pixbuf must have alpha; the test asserts that, and the size, before calling
// this.
Rgba PixelAt(GdkPixbuf* pixbuf, int x, int y) {
  const guchar* row = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* p = row + x * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2], p[3]};
}

// Encodes kPngPixels with GdkPixbuf itself. PNG is lossless and keeps colour apart from alpha, so
// even the fully transparent third pixel comes back with its blue value.
Bytes TinyPng() {
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 2));
  // gdk_pixbuf_new leaves the pixels uninitialised, so all four must be written. Index 3, for
  // example, gives row 3 / 2 = 1 and column 3 % 2 = 1.
  for (int i = 0; i < 4; ++i) {
    guchar* row =
        gdk_pixbuf_get_pixels(pixbuf.get()) + (i / 2) * gdk_pixbuf_get_rowstride(pixbuf.get());
    guchar* p = row + (i % 2) * 4;
    p[0] = kPngPixels[i].r;
    p[1] = kPngPixels[i].g;
    p[2] = kPngPixels[i].b;
    p[3] = kPngPixels[i].a;
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &error, nullptr)) {
    // The GError is freed when the throw leaves this block; runtime_error has copied the message
    // by then.
    GErrorPtr owned(error);
    throw std::runtime_error(owned->message);
  }
  // Takes over the buffer GdkPixbuf allocated. The returned vector is copied from it before
  // `owned` goes out of scope and frees it.
  const GCharPtr owned(buffer);
  return Bytes(buffer, buffer + size);
}

// A 2x2 32-bit bitmap as icon groups store it: an info header with the height doubled, the
// colour rows bottom-up in BGRA, then the one-bit transparency mask (all opaque here; 32-bit
// images carry their own alpha).
Bytes TinyBitmap() {
  // The header starts as 40 zero bytes, and the fields not set below stay zero, among them the
  // compression field, which means uncompressed. With 16 colour bytes and 8 mask bytes the image
  // is 64 bytes long, a length the CorruptBitmap case counts on.
  Bytes out(40, 0);
  PutU32(out, 0, 40);
  PutU32(out, 4, 2);
  // Two colour rows plus two mask rows give 4, though the picture is 2 pixels high.
  PutU32(out, 8, 4);
  PutU16(out, 12, 1);
  PutU16(out, 14, 32);
  // Counts down because the bottom row is stored first: the first pixel written is
  // kBitmapPixels[2], as the bytes 70, 80, 90, 255.
  for (int row = 1; row >= 0; --row) {
    for (int column = 0; column < 2; ++column) {
      const Rgba& p = kBitmapPixels[row * 2 + column];
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
    }
  }
  out.insert(out.end(), 8, 0);  // two mask rows, each padded to four bytes
  return out;
}

// A well-formed group: entry 0 the PNG, entry 1 the bitmap.
Bytes TinyGroup() {
  const Bytes png = TinyPng();
  const Bytes bitmap = TinyBitmap();
  // Reserved word 0, type 1 for icons, and a count of 2, each low byte first. The damage cases
  // below reach these fields as bytes 0, 2 and 4.
  Bytes out = {0, 0, 1, 0, 2, 0};
  // Image data starts right after the 6-byte header and two 16-byte entries, at byte 38; the
  // bitmap follows the PNG without a gap.
  const std::uint32_t first = 6 + 2 * 16;
  const std::uint32_t second = first + static_cast<std::uint32_t>(png.size());
  for (const auto& [image, offset] : {std::pair{&png, first}, std::pair{&bitmap, second}}) {
    // Width, height, colour count, reserved byte, planes and bits per pixel take the first 8 bytes
    // of an entry. The size then lands at entry offset 8 and the data offset at 12, where the
    // damage cases patch them.
    out.insert(out.end(), {2, 2, 0, 0, 1, 0, 32, 0});
    AppendU32(out, static_cast<std::uint32_t>(image->size()));
    AppendU32(out, offset);
  }
  out.insert(out.end(), png.begin(), png.end());
  out.insert(out.end(), bitmap.begin(), bitmap.end());
  return out;
}

TEST(LoadIconGroupTest, DecodesAPngEntryAndABitmapEntryInDirectoryOrder) {
  const Bytes group = TinyGroup();
  const auto images = LoadIconGroup(group);
  ASSERT_EQ(images.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    GdkPixbuf* image = images[i].get();
    ASSERT_EQ(gdk_pixbuf_get_width(image), 2);
    ASSERT_EQ(gdk_pixbuf_get_height(image), 2);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
    const Rgba* want = i == 0 ? kPngPixels : kBitmapPixels;
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(PixelAt(image, p % 2, p / 2), want[p]) << "pixel " << p;
    }
  }
}

// `damage` edits a freshly built valid group in place, so each case has one defect.
// `want_in_message` need only be a part of the error text.
struct MalformedCase {
  std::string name;
  std::function<void(Bytes&)> damage;
  std::string want_in_message;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// Positions are sums over the layout of TinyGroup: 6 + 16 + 12 is the data offset of entry 1, and
// 6 + 8 the size of entry 0. In OffsetWrapsAround a 32-bit sum of offset and size would wrap to a
// small number and seem to fit. CorruptPng flips byte 20 of the PNG, inside its height field, and
// leaves the signature intact, so the data is still recognised as PNG and fails only in decoding.
const MalformedCase kMalformedCases[] = {
    {"Empty", [](Bytes& b) { b.clear(); }, "truncated header"},
    {"HeaderCutShort", [](Bytes& b) { b.resize(5); }, "truncated header"},
    {"ReservedNotZero", [](Bytes& b) { b[0] = 1; }, "wrong header"},
    {"CursorGroup", [](Bytes& b) { b[2] = 2; }, "wrong header"},
    {"NoImages", [](Bytes& b) { b[4] = 0; }, "no images"},
    {"DirectoryCutShort", [](Bytes& b) { b.resize(6 + 16 + 10); }, "truncated directory"},
    {"MoreEntriesThanDirectory", [](Bytes& b) { b[4] = 0xff; }, "truncated directory"},
    {"ImageCutShort", [](Bytes& b) { b.pop_back(); }, "image 1"},
    {"OffsetPastTheEnd",
     [](Bytes& b) { PutU32(b, 6 + 16 + 12, static_cast<std::uint32_t>(b.size())); },
     "past the end"},
    {"OffsetWrapsAround", [](Bytes& b) { PutU32(b, 6 + 12, 0xfffffff0u); }, "past the end"},
    {"EmptyImage", [](Bytes& b) { PutU32(b, 6 + 8, 0); }, "empty"},
    {"ImageInsideDirectory", [](Bytes& b) { PutU32(b, 6 + 12, 6); }, "overlaps the directory"},
    {"CorruptPng", [](Bytes& b) { b[6 + 32 + 20] ^= 0xff; }, "image 0 cannot be decoded as png"},
    {"CorruptBitmap", [](Bytes& b) { PutU16(b, b.size() - 64 + 14, 7); },  // 7 bits per pixel
     "image 1 cannot be decoded as ico"},
};

class LoadIconGroupMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

// Catches the exception by hand because the message is checked as well as the type. An exception
// of another type passes this handler and fails the test.
TEST_P(LoadIconGroupMalformedTest, ThrowsNamingTheFault) {
  Bytes group = TinyGroup();
  GetParam().damage(group);
  try {
    LoadIconGroup(group);
    FAIL() << "no error for damaged data";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().want_in_message), std::string::npos)
        << error.what();
  }
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Damaged, LoadIconGroupMalformedTest, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(LoadIconGroupTest, ReadsAllSixImagesOfTheApplicationIcon) {
  std::ifstream file(SPLITTA_RESOURCE_DIR "/mainicon.ico", std::ios::binary);
  ASSERT_TRUE(file) << "cannot open mainicon.ico";
  // Braces keep this a variable; with parentheses the line could be parsed as a function
  // declaration.
  const Bytes data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto images = LoadIconGroup(data);
  const int want_sizes[] = {256, 128, 64, 48, 32, 16};
  // Fatal on a mismatch, because the loop indexes want_sizes with the image number.
  ASSERT_EQ(images.size(), std::size(want_sizes));
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    EXPECT_EQ(gdk_pixbuf_get_width(images[i].get()), want_sizes[i]);
    EXPECT_EQ(gdk_pixbuf_get_height(images[i].get()), want_sizes[i]);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(images[i].get()));
  }
}

}  // namespace
}  // namespace splitta::components

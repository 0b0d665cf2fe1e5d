// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/icon_group.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace splitta::components {
namespace {

// Turns icon-group bytes into pixbufs. LoadIconGroup checks the header and that the whole
// directory is present, then takes the entries in turn: it validates an entry's size and offset,
// cuts out the image and hands it to Decode, unchanged when it starts with the PNG signature and
// otherwise rebuilt by WrapAsIconFile. A failed check or decode ends in Fail, which throws, so the
// caller gets either all the images or none.
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint16_t kIconType = 1;
constexpr std::array<guint8, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Little-endian, low byte first: the bytes 01 02 give 0x0201. There is no bounds check here, so
// the caller must know that `at` + 1 lies inside `data`.
std::uint16_t ReadU16(std::span<const guint8> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

std::uint32_t ReadU32(std::span<const guint8> data, std::size_t at) {
  // Each byte is widened to 32 unsigned bits before its shift; as a promoted int, a top byte of
  // 0x80 or more would be shifted into the sign bit.
  return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
         std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
}

void WriteU16(std::vector<guint8>& out, std::uint16_t value) {
  out.push_back(static_cast<guint8>(value & 0xff));
  out.push_back(static_cast<guint8>(value >> 8));
}

void WriteU32(std::vector<guint8>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<guint8>(value >> shift));
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("icon group: " + what); }

GObjectPtr<GdkPixbuf> Decode(const char* loader_type, std::span<const guint8> bytes,
                             std::size_t index) {
  const auto fail = [&](GError* error) {
    // Takes ownership of the error, so that it is freed when the exception from Fail unwinds this
    // scope, after its message has been copied into the text.
    const GErrorPtr owned(error);
    Fail("image " + std::to_string(index) + " cannot be decoded as " + loader_type + ": " +
         (owned ? owned->message : "no image"));
  };
  GError* error = nullptr;
  const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(loader_type, &error));
  if (!loader) fail(error);
  // A failed write closes the loader itself; closing it again would be a usage error.
  if (!gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error)) fail(error);
  // Closing tells the loader that no more bytes will come, so data that stops too early is
  // reported here and not by the write.
  if (!gdk_pixbuf_loader_close(loader.get(), &error)) fail(error);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr) fail(nullptr);
  // The loader owns the pixbuf it returns and is released on leaving this function; the extra
  // reference keeps the image alive for the caller.
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

// The ico loader reads only a whole file, so a bitmap entry travels as a one-image icon group.
std::vector<guint8> WrapAsIconFile(std::span<const guint8> entry, std::span<const guint8> image) {
  std::vector<guint8> file;
  file.reserve(kHeaderSize + kEntrySize + image.size());
  WriteU16(file, 0);
  WriteU16(file, kIconType);
  WriteU16(file, 1);
  // Only the first 8 of the entry's 16 bytes are copied. The size and offset after them are
  // written anew, because the image now starts at byte 6 + 16 = 22, not at its place in the group.
  file.insert(file.end(), entry.begin(), entry.begin() + 8);  // size, colours, planes, depth
  WriteU32(file, static_cast<std::uint32_t>(image.size()));
  WriteU32(file, static_cast<std::uint32_t>(kHeaderSize + kEntrySize));
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

}  // namespace

std::vector<GObjectPtr<GdkPixbuf>> LoadIconGroup(std::span<const guint8> data) {
  if (data.size() < kHeaderSize) {
    Fail("truncated header: " + std::to_string(data.size()) + " bytes");
  }
  const std::uint16_t reserved = ReadU16(data, 0);
  const std::uint16_t type = ReadU16(data, 2);
  const std::uint16_t count = ReadU16(data, 4);
  if (reserved != 0 || type != kIconType) {
    Fail("wrong header: reserved " + std::to_string(reserved) + ", type " + std::to_string(type));
  }
  if (count == 0) Fail("no images");
  // First byte after the directory: with 3 images, 6 + 16 * 3 = 54. No image may start before it.
  const std::size_t directory_end = kHeaderSize + kEntrySize * count;
  if (data.size() < directory_end) {
    Fail("truncated directory: " + std::to_string(count) + " entries need " +
         std::to_string(directory_end) + " bytes, have " + std::to_string(data.size()));
  }

  std::vector<GObjectPtr<GdkPixbuf>> images;
  images.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    const std::span<const guint8> entry =
        data.subspan(kHeaderSize + kEntrySize * index, kEntrySize);
    const std::uint64_t size = ReadU32(entry, 8);
    const std::uint64_t offset = ReadU32(entry, 12);
    const std::string where = "image " + std::to_string(index) + " (offset " +
                              std::to_string(offset) + ", " + std::to_string(size) + " bytes)";
    if (size == 0) Fail(where + " is empty");
    if (offset < directory_end) Fail(where + " overlaps the directory");
    // A 64-bit sum, so that an offset near 4 GiB cannot wrap around into range.
    if (offset + size > data.size()) {
      Fail(where + " runs past the end of the " + std::to_string(data.size()) + " bytes of data");
    }
    const std::span<const guint8> image = data.subspan(offset, size);
    // The length is tested first, since std::equal reads 8 bytes of the image whatever its size.
    if (image.size() >= kPngSignature.size() &&
        std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin())) {
      images.push_back(Decode("png", image, index));
    } else {
      images.push_back(Decode("ico", WrapAsIconFile(entry, image), index));
    }
  }
  return images;
}

}  // namespace splitta::components

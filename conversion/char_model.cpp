// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/char_model.h"

#include <cstdint>
#include <cstring>

// Counting rests on one property of the division: every byte that is not a continuation byte
// begins a character, and a continuation byte belongs to an earlier character only as a tail
// byte of a complete lead. So a text has as many characters as bytes, less the tail bytes of
// its complete leads, and the tail bytes a lead takes depend only on the lead and the three
// bytes behind it. That makes the count a sum over bytes, which plain 64-bit arithmetic takes
// 8 at a time on every processor: each byte is a lane, and its top bit carries the answers.
namespace splitta::conversion {
namespace {

// A lead's length depends on this many bytes behind it.
constexpr std::size_t kLookAhead = 3;
constexpr std::size_t kBlock = 64;

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Tail bytes that a lead wants: 1 to 3, or 0 for a byte that is no lead.
std::size_t WantedTail(unsigned char byte) {
  if (byte < 0xC0 || byte >= 0xF8) return 0;
  if (byte < 0xE0) return 1;
  return byte < 0xF0 ? 2 : 3;
}

// The top bit of every byte lane.
constexpr std::uint64_t kTopBits = 0x8080808080808080u;

std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Top bit of each lane set where the byte is a continuation byte: 10xxxxxx. Shifting the word
// left by k brings bit 7 - k of each byte to its top bit; nothing crosses into a top bit from
// the lane below.
std::uint64_t Continuations(std::uint64_t bytes) { return bytes & ~(bytes << 1) & kTopBits; }

// For each of the 8 bytes at `p`: the tail bytes it takes if it is a complete lead (1 to 3),
// else 0, one per lane. Reads p[0] to p[10].
std::uint64_t TailCounts8(const unsigned char* p) {
  const std::uint64_t lead = Load8(p);
  const std::uint64_t c1 = Continuations(Load8(p + 1));
  const std::uint64_t c12 = c1 & Continuations(Load8(p + 2));
  const std::uint64_t c123 = c12 & Continuations(Load8(p + 3));

  const std::uint64_t from_c0 = lead & (lead << 1) & kTopBits;  // 11xxxxxx
  const std::uint64_t from_e0 = from_c0 & (lead << 2);          // 111xxxxx
  const std::uint64_t from_f0 = from_e0 & (lead << 3);          // 1111xxxx
  const std::uint64_t below_f8 = ~(lead << 4);                  // xxxx0xxx

  const std::uint64_t two = from_c0 & ~from_e0 & c1;
  const std::uint64_t three = from_e0 & ~from_f0 & c12;
  const std::uint64_t four = from_f0 & below_f8 & c123;
  return (two >> 7) + (three >> 6) + (four >> 7) * 3;
}

// Tail bytes that the complete leads among the kBlock bytes at `p` take, including tail bytes
// past the block end. Reads kBlock + kLookAhead bytes.
std::size_t TailsInBlock(const unsigned char* p) {
  std::uint64_t any = 0;
  for (std::size_t k = 0; k < kBlock; k += 8) any |= Load8(p + k);
  if ((any & kTopBits) == 0) return 0;  // ASCII only: no leads

  // At most 8 x 3 per lane, so the lane sums cannot overflow; the multiplication adds all
  // lanes into the top one.
  std::uint64_t lanes = 0;
  for (std::size_t k = 0; k < kBlock; k += 8) lanes += TailCounts8(p + k);
  return static_cast<std::size_t>((lanes * 0x0101010101010101u) >> 56);
}

// Bytes at and after `end` that belong to the character begun in the three bytes before it.
std::size_t TailPast(std::string_view text, std::size_t end) {
  for (std::size_t back = 1; back <= kLookAhead; ++back) {
    if (!IsContinuation(Bytes(text)[end - back])) {
      const std::size_t length = CharByteLength(text, end - back);
      return length > back ? length - back : 0;
    }
  }
  return 0;
}

}  // namespace

std::size_t CharByteLength(std::string_view text, std::size_t start) {
  const unsigned char* bytes = Bytes(text);
  const std::size_t wanted = WantedTail(bytes[start]);
  if (wanted == 0 || text.size() - start - 1 < wanted) return 1;
  for (std::size_t k = 1; k <= wanted; ++k) {
    if (!IsContinuation(bytes[start + k])) return 1;
  }
  return wanted + 1;
}

std::size_t CharCount(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t tails = 0;
  std::size_t i = 0;
  for (; i + kBlock + kLookAhead <= size; i += kBlock) tails += TailsInBlock(Bytes(text) + i);
  for (; i < size; ++i) tails += CharByteLength(text, i) - 1;
  return size - tails;
}

std::size_t SkipChars(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t size = text.size();
  std::size_t i = start;
  // Each block begins where a character begins and ends after the character it cuts, so it
  // passes at most kBlock characters.
  while (count >= kBlock && i + kBlock + kLookAhead <= size) {
    const std::size_t tails = TailsInBlock(Bytes(text) + i);
    const std::size_t carry = TailPast(text, i + kBlock);
    count -= kBlock - tails + carry;
    i += kBlock + carry;
  }
  for (; count > 0 && i < size; --count) i += CharByteLength(text, i);
  return i;
}

std::string_view CharAt(std::string_view text, std::size_t position) {
  const std::size_t start = SkipChars(text, 0, position > 1 ? position - 1 : 0);
  if (start >= text.size()) return {};
  return text.substr(start, CharByteLength(text, start));
}

}  // namespace splitta::conversion

// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes that stop the copying of plain text, found by every way this processor has, against
// one byte at a time.
#include "conversion/sentences/stop_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace splitta::conversion::sentences {
namespace {

bool IsWordByte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9');
}

// What the ways must find, byte by byte.
bool Stops(const std::string& text, std::size_t at, unsigned char lowest_lead, bool glued_goes_on,
           char also) {
  const char byte = text[at];
  if (byte == '.') return !(glued_goes_on && IsWordByte(text[at + 1]));
  return byte == '\n' || byte == '\r' || byte == '!' || byte == '?' || byte == also ||
         static_cast<unsigned char>(byte) >= lowest_lead;
}

// Bytes that are near every edge the ways tell apart: the stops, the letters and digits around
// the ranges' ends, and bytes outside ASCII on both sides of the lowest lead.
std::string RandomBytes(std::mt19937& random, std::size_t size, unsigned char lowest_lead) {
  static const std::string kAlphabet = std::string(".\n\r!? \t@AZ[`az{/09:-") + "\x7f\x80\xbf";
  std::string bytes;
  for (std::size_t k = 0; k < size; ++k) {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0:
        bytes += static_cast<char>(lowest_lead - std::uniform_int_distribution<int>(0, 1)(random));
        break;
      case 1:
        bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        break;
      default:
        bytes +=
            kAlphabet[std::uniform_int_distribution<std::size_t>(0, kAlphabet.size() - 1)(random)];
    }
  }
  return bytes;
}

TEST(StopBits, EveryWayFindsTheStopsOfEachByte) {
  std::mt19937 random(20261218);
  for (const TStopBits& way : StopBitsWays()) {
    for (int round = 0; round < 2000; ++round) {
      const auto lowest_lead =
          static_cast<unsigned char>(std::uniform_int_distribution<int>(0xC0, 0xF0)(random));
      const bool glued_goes_on = round % 2 == 0;
      const std::string text = RandomBytes(random, 65, lowest_lead);
      const std::uint64_t stops = way.among_64(text.data(), lowest_lead, glued_goes_on);
      for (std::size_t at = 0; at < 64; ++at) {
        ASSERT_EQ((stops >> at & 1) != 0, Stops(text, at, lowest_lead, glued_goes_on, '\n'))
            << way.instruction_set << " at " << at << " in round " << round;
      }
    }
  }
}

TEST(StopBits, SixteenOrOneAtATimeFindTheListsNextMarkerToo) {
  std::mt19937 random(20261219);
  for (int round = 0; round < 2000; ++round) {
    const auto lowest_lead =
        static_cast<unsigned char>(std::uniform_int_distribution<int>(0xC0, 0xF0)(random));
    const char also = "3c\n"[round % 3];
    const std::string text = RandomBytes(random, 16, lowest_lead) + "3c";
    const std::uint32_t stops = StopsAmong16(text.data(), also, lowest_lead);
    for (std::size_t at = 0; at < 16; ++at) {
      ASSERT_EQ((stops >> at & 1) != 0, Stops(text, at, lowest_lead, false, also))
          << "at " << at << " in round " << round;
      ASSERT_EQ(StopsAt(text[at], also, lowest_lead), Stops(text, at, lowest_lead, false, also))
          << "one byte at " << at << " in round " << round;
    }
  }
}

}  // namespace
}  // namespace splitta::conversion::sentences

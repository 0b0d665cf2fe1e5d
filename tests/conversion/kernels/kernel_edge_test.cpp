// SPDX-License-Identifier: GPL-3.0-or-later
// Every kernel at the edges of its steps and of its memory, against the plain model. The
// AVX-512 kernel splits 32 input bytes per step with a one-byte line break and 21 with CR LF,
// and joins 64 per step; the SSSE3 and AVX2 kernels pack 16 bytes per step and split chunks of
// 64 in groups of 8; the SSE2 and NEON kernels scan chunks of 64 and copy blocks of 16; the
// scalar kernel scans chunks of 64 in 8-byte words and copies 64 bytes at a time. The fast kernels
// join and split a block 16 KiB at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/dot_split_stream.h"
#include "conversion/kernel.h"
#include "conversion/line_join.h"
#include "conversion/split_at_dots.h"
#include "tests/conversion/kernels/variant_rule/variant_rule_kernels.h"
#include "tests/support/byte_diff.h"
#include "tests/support/exact_bytes.h"
#include "tests/support/guarded_bytes.h"
#include "tests/support/kernel_test.h"
#include "tests/support/random_text.h"
#include "tests/support/reference_split.h"
#include "tests/support/test_cases.h"

namespace splitta::conversion {
namespace {

using testing::SameBytes;
using testing::TExactBytes;
using testing::TGuardedBytes;
using Flush = TGuardedBytes::TFlush;
using enum TLineEndStyle;

constexpr TLineEndStyle kStyles[] = {lesLinux, lesWindows, lesMacOS};
constexpr Flush kFlushes[] = {Flush::kEnd, Flush::kStart};
// Long enough for several steps of every size: 64, 32 and 21 bytes and their multiples.
constexpr std::size_t kSpan = 200;

std::string Describe(TLineEndStyle style, std::string_view text) {
  const std::string_view style_name = style == lesLinux ? "LF" : style == lesMacOS ? "CR" : "CR LF";
  return std::string(style_name) + ", " + std::to_string(text.size()) +
         " bytes: " + testing::HexBytes(text.substr(0, 48)) + (text.size() > 48 ? " ..." : "");
}

std::string Model(std::string_view text, TLineEndStyle style, const TSplitRule& rule) {
  return testing::ReferenceSplitAtDots(
             text, [style] { return style; }, {}, rule)
      .result;
}

// `pattern` at byte `at` of `size` bytes of `filler`.
std::string Placed(std::string_view pattern, std::size_t at, std::size_t size, char filler) {
  std::string text(size, filler);
  text.replace(at, pattern.size(), pattern);
  return text;
}

// Feeds `raw` to a fresh stream in blocks of `block_size` (the last one shorter), each into a
// buffer of exactly MaxOutputSize bytes: on the heap, or with `guard`, between guard pages.
::testing::AssertionResult StreamsLikeTheModel(const TKernel& kernel, std::string_view raw,
                                               std::size_t block_size, TLineEndStyle style,
                                               std::optional<Flush> guard = std::nullopt) {
  TDotSplitStream stream(style, kernel);
  std::string got;
  for (std::size_t at = 0; at < raw.size(); at += block_size) {
    const std::string_view piece = raw.substr(at, block_size);
    const std::size_t room = stream.MaxOutputSize(piece.size());
    std::size_t written = 0;
    if (guard) {
      const TGuardedBytes block(piece, *guard);
      const TGuardedBytes out(room, *guard);
      written = stream.Feed(block.View(), out.Data());
      if (!out.SlackIntact()) {
        return ::testing::AssertionFailure() << "block at " << at << " wrote outside its room";
      }
      got.append(out.Data(), std::min(written, room));
    } else {
      const auto out = std::make_unique_for_overwrite<char[]>(room);
      written = stream.Feed(TExactBytes(piece).View(), out.get());
      got.append(out.get(), std::min(written, room));
    }
    if (written > room) {
      return ::testing::AssertionFailure() << "block at " << at << " reports " << written
                                           << " bytes written into room for " << room;
    }
  }
  return SameBytes(Model(testing::WithoutLineEnds(raw, kernel.rule), style, kernel.rule), got);
}

class KernelStepEdgeTest : public testing::TKernelTest {};

// A mark or a "$" run at, before and after every step edge, inside the text and at its end.
TEST_P(KernelStepEdgeTest, MarksAtEveryOffsetMatchTheModel) {
  struct Placement {
    std::string_view pattern;
    char filler;
  };
  const Placement placements[] = {
      {".", 'x'}, {"$", 'x'},   {".$", 'x'}, {"$$", 'x'}, {"$.", 'x'}, {".", '$'},
      {"x", '$'}, {".$.", '$'}, {"!", 'x'},  {"!$", 'x'}, {".!", '$'},
  };
  for (const TLineEndStyle style : kStyles) {
    for (const auto& [pattern, filler] : placements) {
      for (std::size_t at = 0; at <= kSpan; ++at) {
        for (const std::size_t size : {at + pattern.size(), kSpan + 8}) {
          const std::string text = Placed(pattern, at, size, filler);
          ASSERT_TRUE(SameBytes(Model(text, style, Kernel().rule),
                                SplitAtDots(TExactBytes(text).View(), style, {}, Kernel())))
              << Describe(style, text);
        }
      }
    }
  }
}

// Line ends at every offset: dropped by the join, and by the stream, which also keeps a "$" run
// going across them.
TEST_P(KernelStepEdgeTest, LineEndsAtEveryOffsetAreDropped) {
  const std::string_view patterns[] = {"\r", "\n", "\r\n", "\n\r\r", "$\r\n$", ".\n$", "\r$"};
  for (const std::string_view pattern : patterns) {
    for (const char filler : {'x', '$'}) {
      for (std::size_t at = 0; at <= kSpan; ++at) {
        for (const std::size_t size : {at + pattern.size(), kSpan + 8}) {
          const std::string raw = Placed(pattern, at, size, filler);
          std::string joined = raw;
          joined.resize(DropLineBreaks(joined.data(), joined.size(), Kernel()));
          ASSERT_TRUE(SameBytes(testing::WithoutLineEnds(raw), joined)) << Describe(lesLinux, raw);
          for (const TLineEndStyle style : kStyles) {
            ASSERT_TRUE(StreamsLikeTheModel(Kernel(), raw, raw.size(), style))
                << Describe(style, raw);
          }
        }
      }
    }
  }
}

// Whole steps of nothing but line ends leave a run of "$" as it was before them, and so does
// the start of the text: the "$" after them gets a break only where a plain byte came before.
TEST_P(KernelStepEdgeTest, DollarRunGoesOnAcrossStepsOfLineEnds) {
  const std::string_view befores[] = {"", "$", "x", "$$", "x.", "x$"};
  const std::string_view afters[] = {"$", "$$x", ".$", "x$"};
  for (const std::size_t lead : {0u, 1u, 40u, 63u}) {
    for (const std::size_t ends : {1u, 62u, 63u, 64u, 65u, 127u, 128u, 129u, 192u, 300u}) {
      for (const std::string_view line_end : {"\n", "\r\n"}) {
        for (const std::string_view before : befores) {
          for (const std::string_view after : afters) {
            const std::string raw = std::string(lead, '$') + std::string(before) +
                                    testing::Repeat(line_end, ends).substr(0, ends) +
                                    std::string(after);
            for (const TLineEndStyle style : kStyles) {
              ASSERT_TRUE(StreamsLikeTheModel(Kernel(), raw, raw.size(), style))
                  << Describe(style, raw);
            }
          }
        }
      }
    }
  }
}

// Every byte value beside marks, in every lane of a word: a byte that differs from a mark only
// in its top bit (0xAE, 0xA4, 0x8D, 0x8A), or by one just above a mark ("/" after ".", "%" after
// "$"), is where word-wide byte tests go wrong.
TEST_P(KernelStepEdgeTest, EveryByteValueBesideMarksMatchesTheModel) {
  const std::string_view neighbours[] = {".", "$", "\r", "\n", "x", "$$", "\r\n", "!"};
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    for (const std::string_view neighbour : neighbours) {
      std::string unit = std::string(neighbour) + byte + byte + std::string(neighbour) + byte;
      for (std::size_t lead = 0; lead < 8; ++lead) {
        const std::string raw =
            std::string(lead, 'x') + testing::Repeat(unit, kSpan).substr(0, kSpan - lead);
        std::string dropped = raw;
        dropped.resize(DropLineBreaks(dropped.data(), dropped.size(), Kernel()));
        ASSERT_TRUE(SameBytes(testing::WithoutLineEnds(raw), dropped)) << Describe(lesLinux, raw);
        for (const TLineEndStyle style : kStyles) {
          ASSERT_TRUE(StreamsLikeTheModel(Kernel(), raw, raw.size(), style))
              << Describe(style, raw);
        }
      }
    }
  }
}

// Every length up to four 64-byte steps, so that the last step holds every possible remainder
// of 64, 32 and 21 bytes: random texts, and the texts that fill the most output.
TEST_P(KernelStepEdgeTest, EveryLengthMatchesTheModel) {
  std::mt19937 random(6401);
  for (std::size_t length = 0; length <= 4 * 64; ++length) {
    std::vector<std::string> texts = {std::string(length, '.'), std::string(length, '$'),
                                      testing::Repeat(".$", length).substr(0, length),
                                      std::string(length, '\n')};
    for (int k = 0; k < 4; ++k) texts.push_back(testing::RandomText(random, length));
    for (const std::string& raw : texts) {
      const std::string joined = testing::WithoutLineEnds(raw);
      std::string dropped = raw;
      dropped.resize(DropLineBreaks(dropped.data(), dropped.size(), Kernel()));
      ASSERT_TRUE(SameBytes(joined, dropped)) << Describe(lesLinux, raw);
      for (const TLineEndStyle style : kStyles) {
        ASSERT_TRUE(SameBytes(Model(joined, style, Kernel().rule),
                              SplitAtDots(TExactBytes(joined).View(), style, {}, Kernel())))
            << Describe(style, joined);
        ASSERT_TRUE(StreamsLikeTheModel(Kernel(), raw, raw.size(), style)) << Describe(style, raw);
      }
    }
  }
}

// A text split in two pieces at every place carries the state of a "$" run from one to the
// next, as SplitAtDots does at its hook positions.
TEST_P(KernelStepEdgeTest, PiecesCarryTheDollarRun) {
  std::mt19937 random(2121);
  constexpr char kAlphabet[] = {'$', '$', '$', '.', 'x'};
  for (int round = 0; round < 12; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 150)(random), 'x');
    for (char& byte : text) byte = kAlphabet[random() % std::size(kAlphabet)];
    for (const TLineEndStyle style : kStyles) {
      const std::string want = Model(text, style, Kernel().rule);
      const TLineBreak line_break = LineBreakBytes(style);
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::string got(want.size() + 64, '\0');
        bool run = true;
        char* end = Kernel().split(text.data(), text.data() + cut, got.data(), line_break, run);
        ASSERT_EQ(run, cut == 0 || text[cut - 1] == '$') << "cut at " << cut;
        end = Kernel().split(text.data() + cut, text.data() + text.size(), end, line_break, run);
        got.resize(static_cast<std::size_t>(end - got.data()));
        ASSERT_TRUE(SameBytes(want, got)) << "cut at " << cut << "; " << Describe(style, text);
        ASSERT_EQ(run, text.empty() || text.back() == '$');
      }
    }
  }
}

// Marks, "$" runs and line ends on both sides of the places where a kernel may cut a long block
// into the pieces it joins at a time: each piece's split must go on where the last one stopped.
// Where the pieces are cut does not depend on the rule's bytes: the designed rule alone.
class KernelPieceEdgeTest : public testing::TKernelTest {};

TEST_P(KernelPieceEdgeTest, LongBlocksMatchTheModelAroundEveryPieceEdge) {
  constexpr std::size_t kPiece = std::size_t{16} << 10;
  constexpr std::size_t kLength = 2 * kPiece + 200;
  std::string base(kLength, 'x');
  for (std::size_t at = 60; at + 2 <= kLength; at += 61) base.replace(at, 2, "\r\n");
  const std::string_view patterns[] = {".$", "$\r\n$", ".\r\n$", "\r\n\r\n$$", "$$$", "\n."};
  for (const std::size_t edge : {kPiece, 2 * kPiece}) {
    for (const std::string_view pattern : patterns) {
      for (std::size_t at = edge - 100; at <= edge + 100; ++at) {
        std::string raw = base;
        raw.replace(at, pattern.size(), pattern);
        for (const TLineEndStyle style : kStyles) {
          ASSERT_TRUE(StreamsLikeTheModel(Kernel(), raw, raw.size(), style))
              << "at " << at << ": " << Describe(style, pattern);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelStepEdgeTest, testing::BothRulesKernels(),
                         testing::KernelParamName);
INSTANTIATE_TEST_SUITE_P(Kernels, KernelPieceEdgeTest, testing::AllKernels(),
                         testing::KernelParamName);

// Inputs that end (or begin) exactly at a page that cannot be accessed, and outputs of exactly
// the result's size placed the same way: any byte read or written past either end faults.
class KernelMemoryEdgeTest : public testing::TKernelTest {
 protected:
  // The texts of each length: random, and the ones that fill the most output or drop the most.
  static std::vector<std::string> TextsOf(std::size_t length, std::mt19937& random) {
    return {testing::RandomText(random, length), std::string(length, '.'),
            testing::Repeat("\r\n", length).substr(0, length)};
  }
};

TEST_P(KernelMemoryEdgeTest, JoinTouchesOnlyItsBytes) {
  std::mt19937 random(64);
  for (std::size_t length = 0; length <= 4 * 64; ++length) {
    for (const std::string& raw : TextsOf(length, random)) {
      const std::string want = testing::WithoutLineEnds(raw);
      for (const Flush flush : kFlushes) {
        const TGuardedBytes in_place(raw, flush);
        const std::size_t kept = DropLineBreaks(in_place.Data(), in_place.Size(), Kernel());
        ASSERT_TRUE(SameBytes(want, in_place.View().substr(0, kept))) << Describe(lesLinux, raw);
        ASSERT_TRUE(in_place.SlackIntact()) << Describe(lesLinux, raw);

        // Into a separate output with the room the contract gives: the input's size.
        const TGuardedBytes in(raw, flush);
        const TGuardedBytes out(raw.size(), flush);
        const char* const end = Kernel().join(in.Data(), in.End(), out.Data());
        ASSERT_EQ(end, out.Data() + want.size()) << Describe(lesLinux, raw);
        ASSERT_TRUE(SameBytes(want, out.View().substr(0, want.size()))) << Describe(lesLinux, raw);
        ASSERT_TRUE(out.SlackIntact()) << Describe(lesLinux, raw);
      }
    }
  }
}

TEST_P(KernelMemoryEdgeTest, SplitTouchesOnlyItsBytes) {
  std::mt19937 random(65);
  for (std::size_t length = 0; length <= 4 * 64; ++length) {
    for (const std::string& raw : TextsOf(length, random)) {
      const std::string text = testing::WithoutLineEnds(raw);
      for (const TLineEndStyle style : kStyles) {
        const std::string want = Model(text, style, Kernel().rule);
        for (const Flush flush : kFlushes) {
          const TGuardedBytes in(text, flush);
          ASSERT_TRUE(SameBytes(want, SplitAtDots(in.View(), style, {}, Kernel())))
              << Describe(style, text);

          const TGuardedBytes out(want.size(), flush);
          bool run = true;
          const char* const end =
              Kernel().split(in.Data(), in.End(), out.Data(), LineBreakBytes(style), run);
          ASSERT_EQ(end, out.End()) << Describe(style, text);
          ASSERT_TRUE(SameBytes(want, out.View())) << Describe(style, text);
          ASSERT_TRUE(out.SlackIntact()) << Describe(style, text);
        }
      }
    }
  }
}

TEST_P(KernelMemoryEdgeTest, StreamTouchesOnlyItsBytes) {
  std::mt19937 random(66);
  for (std::size_t length = 0; length <= 4 * 64; ++length) {
    for (const std::string& raw : TextsOf(length, random)) {
      for (const TLineEndStyle style : kStyles) {
        for (const Flush flush : kFlushes) {
          ASSERT_TRUE(StreamsLikeTheModel(Kernel(), raw, raw.size() + 1, style, flush))
              << Describe(style, raw);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelMemoryEdgeTest, testing::AllKernels(),
                         testing::KernelParamName);

// Blocks of full stops, whose result fills the stream's room, leave no byte to spare: a kernel that
// stores past the end of what it has put must still stay inside the room.
class StreamOverlapTest : public testing::TKernelTest {};

TEST_P(StreamOverlapTest, BlocksOfEverySizeFillingTheirRoom) {
  std::vector<std::size_t> block_sizes;
  for (std::size_t size = 1; size <= 300; ++size) block_sizes.push_back(size);
  for (const std::size_t size : {511u, 512u, 513u, 4096u, 65541u}) block_sizes.push_back(size);
  std::mt19937 random(3);
  for (const std::size_t block_size : block_sizes) {
    // Three blocks, the last one short, so that the sizes and the steps meet in many ways.
    const std::size_t length = 3 * block_size - 1;
    const std::string texts[] = {std::string(length, '.'),
                                 testing::Repeat(".$$", length).substr(0, length),
                                 testing::RandomText(random, length)};
    for (const std::string& raw : texts) {
      for (const TLineEndStyle style : kStyles) {
        ASSERT_TRUE(StreamsLikeTheModel(Kernel(), raw, block_size, style, Flush::kEnd))
            << "blocks of " << block_size << "; " << Describe(style, raw);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, StreamOverlapTest, testing::AllKernels(),
                         testing::KernelParamName);

}  // namespace
}  // namespace splitta::conversion

// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/text_colors.h"

#include <algorithm>
#include <cmath>

namespace splitta::components {

namespace {

// Derives text colours from a background colour by comparing contrast. TextColorsOn weighs black
// against white with ContrastRatio, which compares luminances summed from linearised channels, and
// then mixes the winner towards the background for disabled text. The functions keep no state.
constexpr TColor kBlack{0, 0, 0};
constexpr TColor kWhite{255, 255, 255};
// How far disabled text moves from its colour towards the background.
constexpr double kDisabledShare = 0.4;

// One sRGB channel as linear light.
double Linear(std::uint8_t channel) {
  const double value = channel / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t towards, double share) {
  // The difference is taken as int, so it may be negative: with share 0.4, 0 towards 255 gives
  // 102, and 255 towards 0 gives 153.
  return static_cast<std::uint8_t>(std::lround(from + (towards - from) * share));
}

}  // namespace

double RelativeLuminance(const TColor& color) {
  return 0.2126 * Linear(color.Red) + 0.7152 * Linear(color.Green) + 0.0722 * Linear(color.Blue);
}

double ContrastRatio(const TColor& first, const TColor& second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  // Ordering by luminance makes the arguments interchangeable; the 0.05 keeps the divisor above
  // zero. Black and white give 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TTextColors TextColorsOn(const TColor& background) {
  const TColor text =
      ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background) ? kBlack : kWhite;
  const TColor disabled{Mix(text.Red, background.Red, kDisabledShare),
                        Mix(text.Green, background.Green, kDisabledShare),
                        Mix(text.Blue, background.Blue, kDisabledShare)};
  return {text, disabled};
}

}  // namespace splitta::components

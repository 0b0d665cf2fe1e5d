// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/controls/property_values.h"

// Text colours for a control with a background colour of its own. They follow from that
// colour, not from the theme: a theme's text colour is made for the theme's background and may
// be unreadable on another one (light text of a dark theme on a lime button).
namespace splitta::components {

// Relative luminance as the web's contrast guidelines define it: 0 for black, 1 for white.
double RelativeLuminance(const TColor& color);

// Contrast ratio of two colours: 1 for equal ones, 21 for black against white.
double ContrastRatio(const TColor& first, const TColor& second);

struct TTextColors {
  TColor Enabled;
  TColor Disabled;  // for a control that takes no input
};

// Black or white, whichever stands out more from `background`. Disabled text is that colour
// moved part of the way towards the background: visibly greyed, still readable.
TTextColors TextColorsOn(const TColor& background);

}  // namespace splitta::components

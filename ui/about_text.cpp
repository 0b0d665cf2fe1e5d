// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_text.h"

namespace splitta::ui {

// Appends each line and then its separator; a doubled CR LF makes an empty line, and the two empty
// lines count among the eight.
std::string AboutText() {
  std::string text;
  text += "splitta";
  text += "\r\n\r\n";
  text += "licence: gpl";
  text += "\r\n\r\n";
  text += "This is auxiliary tool for anytext file";
  text += "\r\n";
  text += "Purpose is to make new text file based on existing";
  text += "\r\n";
  text += "After every . (dot) it makes new line";
  text += "\r\n";
  text += "OS determines line endings format";
  return text;
}

}  // namespace splitta::ui

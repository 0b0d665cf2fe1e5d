// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "conversion/kernel.h"
#include "conversion/line_end_style.h"

namespace splitta::conversion {

// Called before every character position that is a multiple of 1000 (positions count the
// characters of CharCount from 1). May be empty.
using TProgressHook = std::function<void()>;

// Answers the line-break style in force. Asked at the start and again after every hook call,
// so that a style changed during a hook applies to every line break written after it.
using TLineEndStyleProvider = std::function<TLineEndStyle()>;

// Puts a line break after every "." and before every "$" that is neither the first byte of
// `source_text` nor directly behind another "$". Every other byte is copied unchanged.
// A "$" at a position where the hook is called gets its line break after the call.
// The kernel does the byte work.
std::string SplitAtDots(std::string_view source_text, const TLineEndStyleProvider& style,
                        const TProgressHook& hook, const TKernel& kernel = ActiveKernel());

// The same with one style for the whole text.
std::string SplitAtDots(std::string_view source_text, TLineEndStyle style,
                        const TProgressHook& hook = {}, const TKernel& kernel = ActiveKernel());

}  // namespace splitta::conversion

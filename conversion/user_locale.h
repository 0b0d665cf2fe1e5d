// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace splitta::conversion {

// Takes the user's locale from the environment (LC_ALL, LC_*, LANG), as coreutils do, so that
// the system's messages (strerror) come in the user's language and character set. Numbers keep
// the C locale's form: a rate is written "1.5 MB/s" in every language. The conversion itself
// never consults the locale.
void UseUserLocale();

}  // namespace splitta::conversion

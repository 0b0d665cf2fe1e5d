// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/user_locale.h"

#include <clocale>

namespace splitta::conversion {

void UseUserLocale() {
  // A locale the system does not have leaves the C locale in force, as in coreutils.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace splitta::conversion

// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/component.h"

namespace splitta::components {

bool TComponent::ApplyProperty(std::string_view /*property*/, std::string_view /*value*/) {
  return false;
}

bool TComponent::BindEvent(std::string_view /*event*/, TNotifyEvent /*handler*/) { return false; }

}  // namespace splitta::components

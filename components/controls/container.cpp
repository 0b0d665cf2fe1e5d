// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/container.h"

#include <algorithm>

#include "components/controls/control.h"
#include "components/controls/radio_button.h"

namespace splitta::components {

// Sinking the floating reference makes client_area_ an owner, so the widget does not depend on a
// parent to stay alive.
TContainer::TContainer() : client_area_(GTK_WIDGET(g_object_ref_sink(gtk_fixed_new()))) {
  gtk_widget_show(client_area_.get());
}

void TContainer::InsertControl(TControl& control) {
  // The size is read before the push_back below, so the first child gets tab order 0.
  control.AttachTo(*this, static_cast<int>(controls_.size()));
  // Radio buttons with the same parent make one exclusive choice.
  if (auto* radio_button = dynamic_cast<TRadioButton*>(&control)) {
    // One sibling is enough, since each earlier radio button joined the group on its own
    // insertion.
    for (TControl* sibling : controls_) {
      if (auto* other = dynamic_cast<TRadioButton*>(sibling)) {
        radio_button->JoinGroupOf(*other);
        break;
      }
    }
  }
  controls_.push_back(&control);
  UpdateTabOrder();
  ChildBoundsChanged(control);
}

void TContainer::UpdateTabOrder() {
  std::vector<TControl*> ordered;
  std::copy_if(controls_.begin(), controls_.end(), std::back_inserter(ordered),
               [](const TControl* control) { return control->HasTabOrder(); });
  // Stable, so equal tab orders keep insertion order: A, B, C with 1, 0, 1 become B, A, C.
  std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  GList* chain = nullptr;
  // Prepending from the back leaves the list in ascending order.
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
    chain = g_list_prepend(chain, (*it)->Widget());
  }
  gtk_container_set_focus_chain(GTK_CONTAINER(client_area_.get()), chain);
  g_list_free(chain);
}

}  // namespace splitta::components

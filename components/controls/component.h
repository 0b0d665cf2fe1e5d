// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace splitta::components {

class TComponent;

// An event handler; `sender` is the component that raised the event.
using TNotifyEvent = std::function<void(TComponent* sender)>;

// Anything the design data describes: the form and its controls. A component has a name and
// takes its stored properties and event bindings by name.
class TComponent {
 public:
  TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent() = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Sets a stored property from its design text. Returns false when this kind of component has
  // no such property; throws std::invalid_argument when the text is no valid value for it.
  virtual bool ApplyProperty(std::string_view property, std::string_view value);

  // Binds an event such as OnClick to a handler. Returns false when there is no such event.
  virtual bool BindEvent(std::string_view event, TNotifyEvent handler);

 private:
  std::string name_;
};

}  // namespace splitta::components

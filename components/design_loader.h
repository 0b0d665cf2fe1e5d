// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "components/form.h"

namespace splitta::components {

// The handlers a form publishes for its design to bind, by method name.
using THandlerTable = std::map<std::string, TNotifyEvent, std::less<>>;

// Builds a form's handler table from its methods: {{"Button1Click", &TForm1::Button1Click}}.
template <typename Form>
THandlerTable PublishHandlers(
    Form& form, std::type_identity_t<
                    std::initializer_list<std::pair<std::string_view, void (Form::*)(TComponent*)>>>
                    methods) {
  THandlerTable table;
  for (const auto& [name, method] : methods) {
    table.emplace(std::string(name),
                  [&form, method](TComponent* sender) { (form.*method)(sender); });
  }
  return table;
}

// Builds `form` from its design text: applies the form's properties, creates the controls in
// design order inside their parents with their stored properties (every property the design
// does not name keeps its default), binds the events to the handlers of `handlers` by name and
// lets labels name the fields they describe (FocusControl). OnCreate is not run here.
//
// Throws std::runtime_error naming the object, the property and the value for an unknown
// property, control kind, parent or handler, a bad value, a name given twice, or a Class that
// does not match the form.
void LoadDesign(TForm& form, std::string_view design_text, const THandlerTable& handlers);

}  // namespace splitta::components

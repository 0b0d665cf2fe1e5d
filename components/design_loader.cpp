// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/design_loader.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "components/controls/button.h"
#include "components/controls/edit.h"
#include "components/controls/label.h"
#include "components/controls/progress_bar.h"
#include "components/controls/radio_button.h"
#include "components/controls/radio_group.h"
#include "components/design.h"

namespace splitta::components {

namespace {

// Fills a form from its design text. LoadDesign parses the text, applies the form's own
// properties, then takes the controls in design order: create by Class, name, insert into the
// parent, hand to the form, apply properties and events. FocusControl links wait in a list until
// every control exists, because a label may name a later one. Errors end in an exception, and what
// was applied before it stays in the form.
[[noreturn]] void Fail(const TDesignObject& object, const TDesignProperty& property,
                       const std::string& problem) {
  throw std::runtime_error("design of " + object.Name + ": property " + property.Name + " = \"" +
                           property.Value + "\": " + problem);
}

std::unique_ptr<TControl> CreateControl(const TDesignObject& object) {
  using TFactory = std::function<std::unique_ptr<TControl>()>;
  // Built once, on the first call. A new control kind needs an entry here before a design can name
  // it.
  static const std::map<std::string, TFactory, std::less<>> kFactories = {
      {"TButton", [] { return std::make_unique<TButton>(); }},
      {"TEdit", [] { return std::make_unique<TEdit>(); }},
      {"TLabel", [] { return std::make_unique<TLabel>(); }},
      {"TProgressBar", [] { return std::make_unique<TProgressBar>(); }},
      {"TRadioButton", [] { return std::make_unique<TRadioButton>(); }},
      {"TRadioGroup", [] { return std::make_unique<TRadioGroup>(); }},
  };
  const auto factory = kFactories.find(object.ClassName);
  if (factory == kFactories.end()) {
    throw std::runtime_error("design of " + object.Name + ": unknown control kind Class = \"" +
                             object.ClassName + "\"");
  }
  return factory->second();
}

TContainer& FindParent(TForm& form, const TDesignObject& object) {
  // LoadDesign has already given the form its design name, so controls that sit directly on the
  // form match here.
  if (object.Parent == form.Name()) return form;
  // FindControl sees only controls adopted so far, so a parent must come before its children. An
  // unknown name yields null, and the cast keeps it null, so both failures share one message.
  auto* container = dynamic_cast<TContainer*>(form.FindControl(object.Parent));
  if (container == nullptr) {
    throw std::runtime_error("design of " + object.Name + ": Parent = \"" + object.Parent +
                             "\" is no form or control that holds controls, or comes later");
  }
  return *container;
}

// Object and Property point into the TDesign held by LoadDesign, and Label to a control the form
// owns. Links must not outlive either.
struct TFocusLink {
  const TDesignObject* Object;
  const TDesignProperty* Property;
  TLabel* Label;
};

// Applies the properties and events of one object; FocusControl links are kept in `links` to
// be resolved once every control exists.
void ApplyObject(TComponent& component, const TDesignObject& object, const THandlerTable& handlers,
                 std::vector<TFocusLink>& links) {
  for (const TDesignProperty& property : object.Properties) {
    // Events are sorted out by name first, so a key such as OnClick does not reach ApplyProperty.
    if (IsEventName(property.Name)) {
      const auto handler = handlers.find(property.Value);
      if (handler == handlers.end()) Fail(object, property, "the form has no such handler");
      if (!component.BindEvent(property.Name, handler->second)) {
        Fail(object, property, "unknown event");
      }
      continue;
    }
    if (property.Name == "FocusControl") {
      // Only labels have this link; on another component the name is reported like any unknown
      // property.
      auto* label = dynamic_cast<TLabel*>(&component);
      if (label == nullptr) Fail(object, property, "unknown property");
      links.push_back({&object, &property, label});
      continue;
    }
    bool known = false;
    // Two outcomes are kept apart: false means the component does not know the name,
    // std::invalid_argument that it knows the name but refuses the value. Other exceptions pass
    // through unchanged.
    try {
      known = component.ApplyProperty(property.Name, property.Value);
    } catch (const std::invalid_argument& error) {
      Fail(object, property, std::string("bad value: ") + error.what());
    }
    if (!known) Fail(object, property, "unknown property");
  }
}

}  // namespace

void LoadDesign(TForm& form, std::string_view design_text, const THandlerTable& handlers) {
  const TDesign design = ParseDesign(design_text);
  // Compared before anything is applied, so a mismatch leaves the form untouched.
  if (design.Form.ClassName != form.ClassName()) {
    throw std::runtime_error("design of " + design.Form.Name + ": Class = \"" +
                             design.Form.ClassName + "\" does not match the form class " +
                             std::string(form.ClassName()));
  }
  // Must precede the controls, whose Parent is compared with this name.
  form.SetName(design.Form.Name);
  std::vector<TFocusLink> links;
  ApplyObject(form, design.Form, handlers, links);

  for (const TDesignObject& object : design.Controls) {
    std::unique_ptr<TControl> control = CreateControl(object);
    control->SetName(object.Name);
    // Stays valid after the move below, which hands over the pointer and leaves the object where
    // it is.
    TControl& placed = *control;
    // Inserted before adoption, as AdoptControl requires. Once adopted, the control can be found
    // as a parent: RadioGroup1 must get this far before a button with Parent=RadioGroup1 is
    // placed.
    FindParent(form, object).InsertControl(placed);
    form.AdoptControl(std::move(control));
    ApplyObject(placed, object, handlers, links);
  }

  // All controls exist now, so a name that is still not found is an error.
  for (const TFocusLink& link : links) {
    TControl* target = form.FindControl(link.Property->Value);
    if (target == nullptr) Fail(*link.Object, *link.Property, "no control of that name");
    link.Label->SetFocusControl(*target);
  }
}

}  // namespace splitta::components

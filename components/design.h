// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The stored design of a form: the form and its controls, each with its properties by name.
//
// Text format: a GLib key file with one group per object, in design order; the first group is
// the form, every later group a control created in that order:
//
//   [Form1]
//   Class=TForm1
//   Caption=splitta
//   OnCreate=FormCreate
//
//   [Button1]
//   Class=TButton
//   Parent=Form1
//   Left=8
//   Font.Height=-27
//   OnClick=Button1Click
//
// Class names the kind; Parent (controls only) names the form or a control that holds controls.
// Every other key is a property (nested properties with dotted names) or, when it begins with
// "On", an event bound to a handler of the form by name. Values are written as the key file
// writes strings; integers in decimal, booleans True or False, colours clDefault, clLime or
// #RRGGBB.
namespace splitta::components {

struct TDesignProperty {
  std::string Name;
  std::string Value;
};

struct TDesignObject {
  std::string Name;
  std::string ClassName;
  std::string Parent;                       // empty for the form
  std::vector<TDesignProperty> Properties;  // in the order of the text, Class and Parent left out
};

struct TDesign {
  TDesignObject Form;
  std::vector<TDesignObject> Controls;  // in design order
};

// Reads a design. Throws std::runtime_error naming the object and what is wrong when the text
// is no key file, an object or a property is named twice, the form has a Parent or a control
// has none, or a Class is missing.
TDesign ParseDesign(std::string_view text);

// Whether a property name names an event ("OnClick").
bool IsEventName(std::string_view property);

}  // namespace splitta::components

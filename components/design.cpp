// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/design.h"

#include <set>
#include <stdexcept>

#include "components/glib_ptr.h"

namespace splitta::components {

namespace {

// Turns design text into a TDesign or throws std::runtime_error. ParseDesign scans the raw text
// for duplicates before GKeyFile loads it, since they can no longer be seen afterwards. ReadObject
// then converts each group, the first as the form and the rest as controls. Class names, parent
// names and property values stay plain strings here; whether they mean anything is left to the
// code that uses the design.
[[noreturn]] void Fail(const std::string& object, const std::string& problem) {
  throw std::runtime_error("design of " + (object.empty() ? std::string("the form") : object) +
                           ": " + problem);
}

std::string_view Trim(std::string_view text) {
  // The \r makes lines that end in CR LF read like plain ones, since the line split removes only
  // the \n.
  constexpr std::string_view kBlank = " \t\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// GKeyFile merges groups and keys that occur twice without a word; a design must name each
// object once and give each property once, so the text is checked line by line first.
void RejectDuplicates(std::string_view text) {
  std::set<std::string, std::less<>> groups;
  std::set<std::string, std::less<>> keys;
  std::string group;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // Without a final newline, substr(0, npos) has already taken the rest, and the empty text ends
    // the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    // A lone "[" fails the second test, so size() - 2 cannot wrap around.
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      if (!groups.insert(group).second) Fail(group, "object named twice");
      // Keys must be unique within one object only: Button1 and Edit1 may both have Left.
      keys.clear();
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;  // GKeyFile reports malformed lines
    // Trimmed, so that "Left =8" and "Left=9" count as the same property.
    const std::string key(Trim(line.substr(0, equals)));
    if (!keys.insert(key).second) Fail(group, "property " + key + " given twice");
  }
}

std::string RequiredString(GKeyFile* file, const std::string& group, const char* key) {
  GError* raw_error = nullptr;
  GCharPtr value(g_key_file_get_string(file, group.c_str(), key, &raw_error));
  GErrorPtr error(raw_error);
  // Tested before value is read, because value is null when the key is missing. A key that is
  // present but empty passes.
  if (error) Fail(group, std::string("no ") + key);
  return value.get();
}

TDesignObject ReadObject(GKeyFile* file, const std::string& group) {
  TDesignObject object;
  object.Name = group;
  object.ClassName = RequiredString(file, group, "Class");
  // Class was just read from this group, so the group exists and the list is not null.
  GStrvPtr keys(g_key_file_get_keys(file, group.c_str(), nullptr, nullptr));
  for (gchar** key = keys.get(); *key != nullptr; ++key) {
    const std::string name = *key;
    if (name == "Class") continue;
    const std::string value = RequiredString(file, group, *key);
    if (name == "Parent") {
      // An empty Parent in TDesignObject means that none was given, so an empty value in the text
      // has to be refused here.
      if (value.empty()) Fail(group, "empty Parent");
      object.Parent = value;
    } else {
      object.Properties.push_back({name, value});
    }
  }
  return object;
}

}  // namespace

TDesign ParseDesign(std::string_view text) {
  RejectDuplicates(text);
  GKeyFilePtr file(g_key_file_new());
  GError* raw_error = nullptr;
  g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &raw_error);
  GErrorPtr error(raw_error);
  if (error)
    throw std::runtime_error(std::string("design is no valid key file: ") + error->message);

  // GKeyFile lists groups in the order of the text, which makes the first one the form and keeps
  // the controls in design order.
  GStrvPtr groups(g_key_file_get_groups(file.get(), nullptr));
  if (groups.get()[0] == nullptr) throw std::runtime_error("design holds no form");
  TDesign design;
  design.Form = ReadObject(file.get(), groups.get()[0]);
  if (!design.Form.Parent.empty()) Fail(design.Form.Name, "the form has a Parent");
  for (gchar** group = groups.get() + 1; *group != nullptr; ++group) {
    design.Controls.push_back(ReadObject(file.get(), *group));
    if (design.Controls.back().Parent.empty()) Fail(*group, "no Parent");
  }
  return design;
}

bool IsEventName(std::string_view property) {
  // The size test comes first so that property[2] exists. "OnClick" is an event; "On" and "Only"
  // are not.
  return property.size() > 2 && property.starts_with("On") && property[2] >= 'A' &&
         property[2] <= 'Z';
}

}  // namespace splitta::components

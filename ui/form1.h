// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "components/controls/button.h"
#include "components/controls/edit.h"
#include "components/controls/label.h"
#include "components/controls/progress_bar.h"
#include "components/controls/radio_button.h"
#include "components/controls/radio_group.h"
#include "components/design_loader.h"
#include "components/form.h"
#include "conversion/line_end_style.h"

namespace splitta::ui {

// The main window: two path fields, the line-break choice, the convert and "?" buttons, the
// progress bar and the run-time label, all built from the window's design. The keyboard
// starts in the input field, and Enter leads from there to the output field and on to
// convert. Ctrl+O in either field chooses its file in a file chooser.
class TForm1 : public components::TForm {
 public:
  // Builds the window from its design text; the window stays hidden. Form1 points to the
  // object while it is constructed and afterwards; a failing construction sets it back to null.
  explicit TForm1(std::string_view design_text);
  ~TForm1() override;

  std::string_view ClassName() const override { return "TForm1"; }

  // Handlers published for the design.
  void Button1Click(components::TComponent* sender);
  void Button2Click(components::TComponent* sender);
  void FormCreate(components::TComponent* sender);

  // The line-break style of the radio button that is selected now.
  conversion::TLineEndStyle SelectedLineEndStyle() const;

  // Called by the conversion every 1000 characters: advances the bar and lets the window
  // handle what is pending.
  void ProgressHook();

  // Watches a running conversion: called at the end of every ProgressHook call.
  std::function<void()> AfterProgressHook;

  // The controls, owned by the form.
  components::TButton* Button1 = nullptr;
  components::TButton* Button2 = nullptr;
  components::TEdit* Edit1 = nullptr;
  components::TEdit* Edit2 = nullptr;
  components::TLabel* Label1 = nullptr;
  components::TLabel* Label2 = nullptr;
  components::TLabel* Label3 = nullptr;
  components::TProgressBar* ProgressBar1 = nullptr;
  components::TRadioButton* RadioButton1 = nullptr;
  components::TRadioButton* RadioButton2 = nullptr;
  components::TRadioButton* RadioButton3 = nullptr;
  components::TRadioGroup* RadioGroup1 = nullptr;

 private:
  components::THandlerTable PublishedHandlers();
  void FindControls();
  void SetUpKeyboardPath();
  void SetUpFileBrowsing();
};

// State of the window module, one copy for the program.
extern TForm1* Form1;                // the one main window
extern std::int32_t ElapsedSeconds;  // seconds of the last successful conversion
extern std::string SourceText;       // the joined input of the current or last conversion
extern std::string ResultText;       // the output of the current or last conversion

}  // namespace splitta::ui

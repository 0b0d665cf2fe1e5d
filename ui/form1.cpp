// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form1.h"

namespace splitta::ui {

TForm1* Form1 = nullptr;
std::int32_t ElapsedSeconds = 0;
std::string SourceText;
std::string ResultText;

TForm1::TForm1(std::string_view design_text) try {
  // Handlers may refer to Form1 while the window is being built.
  Form1 = this;
  components::LoadDesign(*this, design_text, PublishedHandlers());
  FindControls();
  SetUpKeyboardPath();
  SetUpFileBrowsing();
  DoCreate();
} catch (...) {
  Form1 = nullptr;
  throw;
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

components::THandlerTable TForm1::PublishedHandlers() {
  return components::PublishHandlers(*this, {
                                                {"Button1Click", &TForm1::Button1Click},
                                                {"Button2Click", &TForm1::Button2Click},
                                                {"FormCreate", &TForm1::FormCreate},
                                            });
}

void TForm1::FindControls() {
  Button1 = &ControlNamed<components::TButton>("Button1");
  Button2 = &ControlNamed<components::TButton>("Button2");
  Edit1 = &ControlNamed<components::TEdit>("Edit1");
  Edit2 = &ControlNamed<components::TEdit>("Edit2");
  Label1 = &ControlNamed<components::TLabel>("Label1");
  Label2 = &ControlNamed<components::TLabel>("Label2");
  Label3 = &ControlNamed<components::TLabel>("Label3");
  ProgressBar1 = &ControlNamed<components::TProgressBar>("ProgressBar1");
  RadioButton1 = &ControlNamed<components::TRadioButton>("RadioButton1");
  RadioButton2 = &ControlNamed<components::TRadioButton>("RadioButton2");
  RadioButton3 = &ControlNamed<components::TRadioButton>("RadioButton3");
  RadioGroup1 = &ControlNamed<components::TRadioGroup>("RadioGroup1");
}

void TForm1::SetUpKeyboardPath() {
  // Convert would read standard input with both fields empty: the focus starts in the field
  // to fill first, not on the button.
  Edit1->SetFocus();
  Edit1->SetOnActivate([this](components::TComponent* /*sender*/) { Edit2->SetFocus(); });
  // Enter in the last field is a click on convert: the same handler with the same guard
  // against a second run, also when pressed while a run handles events.
  Edit2->SetOnActivate([this](components::TComponent* /*sender*/) { Button1->Click(); });
}

void TForm1::SetUpFileBrowsing() {
  // The chooser is a way to fill the fields, not a part of the design: the window keeps its
  // controls, and only the tooltips and screen readers tell of it.
  Edit1->EnableFileBrowsing(components::TFileChooserMode::kOpen, "Input file",
                            "The file to convert. Ctrl+O chooses it in a file chooser.");
  // Whether an existing output may be replaced is not the chooser's question: the convert
  // command replaces it safely.
  Edit2->EnableFileBrowsing(components::TFileChooserMode::kSave, "Output file",
                            "The file to write. Ctrl+O chooses it in a file chooser.");
}

void TForm1::FormCreate(components::TComponent* /*sender*/) { ElapsedSeconds = 0; }

conversion::TLineEndStyle TForm1::SelectedLineEndStyle() const {
  if (RadioButton2->Checked()) return conversion::TLineEndStyle::lesWindows;
  if (RadioButton3->Checked()) return conversion::TLineEndStyle::lesMacOS;
  return conversion::TLineEndStyle::lesLinux;
}

}  // namespace splitta::ui

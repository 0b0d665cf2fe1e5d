// SPDX-License-Identifier: GPL-3.0-or-later
// The commands behind the two buttons: convert ("convert") and about ("?").
#include <string>

#include "components/application.h"
#include "conversion/char_model.h"
#include "conversion/elapsed_time.h"
#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "ui/about_text.h"
#include "ui/form1.h"
#include "ui/message_boxes.h"

namespace splitta::ui {

namespace {

conversion::TClockReading StartReading;
conversion::TClockReading EndReading;

// Marks a conversion as running for as long as it lives, however the run ends, and keeps the
// convert button disabled meanwhile. Events are handled inside the progress hook, so a click
// (or any other activation) can arrive during a run; it must not start a second one.
class TRunInProgress {
 public:
  explicit TRunInProgress(components::TControl& button) : button_(button) {
    running_ = true;
    button_.SetEnabled(false);
  }
  ~TRunInProgress() {
    button_.SetEnabled(true);
    running_ = false;
  }
  TRunInProgress(const TRunInProgress&) = delete;
  TRunInProgress& operator=(const TRunInProgress&) = delete;

  static bool Running() { return running_; }

 private:
  static inline bool running_ = false;
  components::TControl& button_;
};

// The bar counts the hook calls of a run of `char_count` characters: empty at first, full
// after the last call but one. Max is set first so that Min 1 is never lowered by a Max of 0
// left from a short run before.
void SetUpProgressBar(components::TProgressBar& bar, std::size_t char_count) {
  const auto hook_calls = static_cast<int>(char_count / 1000);
  bar.SetMax(hook_calls);
  bar.SetMin(1);
  bar.SetPosition(1);
  bar.SetStep(1);
  bar.SetSmooth(true);
}

}  // namespace

void TForm1::Button1Click(components::TComponent* /*sender*/) {
  if (TRunInProgress::Running()) return;
  const TRunInProgress run(*Button1);

  Label1->SetVisible(false);
  StartReading = conversion::ReadClock();
  SourceText.clear();
  ResultText.clear();
  SourceText = conversion::ReadJoinedText(Edit1->Text());
  ProgressBar1->SetFocus();
  SetUpProgressBar(*ProgressBar1, conversion::CharCount(SourceText));
  ResultText = conversion::SplitAtDots(
      SourceText, [this] { return SelectedLineEndStyle(); }, [this] { ProgressHook(); });
  conversion::WriteResultText(Edit2->Text(), ResultText);
  EndReading = conversion::ReadClock();
  Label1->SetVisible(true);
  ElapsedSeconds = conversion::ClockDifference(StartReading, EndReading);
  Label1->SetCaption(conversion::FormatElapsed(ElapsedSeconds));
  // A close request during the run ends the program once this handler returns.
  if (components::Application().Terminated()) return;
  ShowInfoMessage("Done!");
}

void TForm1::ProgressHook() {
  ProgressBar1->SetPosition(ProgressBar1->Position() + 1);
  components::Application().ProcessMessages();
  if (AfterProgressHook) AfterProgressHook();
}

void TForm1::Button2Click(components::TComponent* /*sender*/) { ShowInfoMessage(AboutText()); }

}  // namespace splitta::ui

// The commands behind the two buttons: convert ("convert") and about ("?").
#include <string>

#include "components/application.h"
#include "conversion/char_model.h"
#include "conversion/elapsed_time.h"
#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "ui/form1.h"
#include "ui/message_boxes.h"

namespace splitta::ui {

namespace {

conversion::TClockReading StartReading;
conversion::TClockReading EndReading;

// Keeps a control disabled for as long as it lives, however the scope is left.
class TDisabledWhile {
 public:
  explicit TDisabledWhile(components::TControl& control) : control_(control) {
    control_.SetEnabled(false);
  }
  ~TDisabledWhile() { control_.SetEnabled(true); }
  TDisabledWhile(const TDisabledWhile&) = delete;
  TDisabledWhile& operator=(const TDisabledWhile&) = delete;

 private:
  components::TControl& control_;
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

std::string AboutText() {
  std::string text;
  text += "splitta";
  text += "\r\n\r\n";
  text += "licence: gpl";
  text += "\r\n\r\n";
  text += "This is auxiliary tool for anytext file";
  text += "\r\n";
  text += "Purpose is to make new text file based on existing";
  text += "\r\n";
  text += "After every . (dot) it makes new line";
  text += "\r\n";
  text += "OS determines line endings format";
  return text;
}

}  // namespace

void TForm1::Button1Click(components::TComponent* /*sender*/) {
  // Events are handled inside the progress hook: a second click must not start a second run.
  const TDisabledWhile one_run_at_a_time(*Button1);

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
}

void TForm1::Button2Click(components::TComponent* /*sender*/) { ShowInfoMessage(AboutText()); }

}  // namespace splitta::ui

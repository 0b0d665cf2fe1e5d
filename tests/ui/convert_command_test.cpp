// SPDX-License-Identifier: GPL-3.0-or-later
// The convert and about commands in process, on the real window built from its design.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "components/application.h"
#include "conversion/elapsed_time.h"
#include "conversion/text_file_error.h"
#include "tests/support/byte_diff.h"
#include "tests/support/gtk_events.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_cases.h"
#include "ui/about_text.h"
#include "ui/form1.h"
#include "ui/form1_design.h"

namespace splitta::ui {
namespace {

using splitta::testing::CaseName;
using splitta::testing::Repeat;

using splitta::testing::AnswerNextDialog;
using splitta::testing::ReadFileBytes;
using splitta::testing::SameBytes;
using splitta::testing::WriteFileBytes;

// What the bar shows: Min, Max and Position.
struct TBarState {
  int min, max, position;
  bool operator==(const TBarState&) const = default;
};

void PrintTo(const TBarState& bar, std::ostream* out) {
  *out << "{Min " << bar.min << ", Max " << bar.max << ", Position " << bar.position << "}";
}

// Gives each test a new window and a scratch directory of its own. Tests drive the window's fields
// and buttons, mostly through Convert, then look at the output file, the bar, the label and the
// module's ElapsedSeconds.
class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm1>(Form1DesignText());
    gtk_widget_show(GTK_WIDGET(form_->Window()));
    // Handles the events that showing the window has queued, so that they do not arrive in the
    // middle of a test's own run.
    testing::PumpPendingEvents();
  }

  // The module state outlives the window; later tests in this process expect it as at start.
  void TearDown() override {
    SourceText.clear();
    ResultText.clear();
    ElapsedSeconds = 0;
  }

  // Returns a copy of the three values, so a state taken before a run can be compared with the one
  // after it.
  TBarState Bar() const {
    const components::TProgressBar& bar = *form_->ProgressBar1;
    return {bar.Min(), bar.Max(), bar.Position()};
  }

  // Runs the command as a click does and answers its "Done!" box; returns the box texts seen.
  std::vector<std::string> Convert(const std::string& input, const std::string& output) {
    form_->Edit1->SetText(input);
    form_->Edit2->SetText(output);
    std::vector<std::string> boxes;
    // Arranged before the command starts, because the box opens inside Button1Click and has to be
    // answered for that call to return.
    AnswerNextDialog([&boxes](GtkDialog* dialog) {
      boxes.push_back(testing::MessageDialogText(dialog));
      gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    });
    form_->Button1Click(form_->Button1);
    return boxes;
  }

  testing::TScratchDir dir_;
  std::unique_ptr<TForm1> form_;
};

struct StyleCase {
  const char* name;
  // A pointer to member lets the static table pick a radio button before any form exists; the test
  // applies it to its own form.
  components::TRadioButton* TForm1::*button;
  std::string want;
};

// Takes WithParamInterface rather than TestWithParam, since the fixture already brings the
// ::testing::Test base and a second one would make it ambiguous.
class ConvertStyleTest : public ConvertCommandTest,
                         public ::testing::WithParamInterface<StyleCase> {};

TEST_P(ConvertStyleTest, WritesTheConvertedTextShowsTheRunTimeAndDone) {
  gtk_button_clicked(GTK_BUTTON((form_.get()->*GetParam().button)->Widget()));
  // Covers each kind of break at once: the input's own "\r\n" disappears, a break goes before "$5"
  // and before "$$6" as a whole, and one follows each dot. The file then ends with one more "\n"
  // whatever the style, hence "Next.\r\n\n" for Windows.
  WriteFileBytes(dir_ / "in.txt", "Costs $5$$6.\r\nNext.");
  // A value the short run cannot produce, so the check for 0 or 1 below fails if the run does not
  // set the time anew.
  ElapsedSeconds = 77;

  const auto boxes = Convert(dir_ / "in.txt", dir_ / "out.txt");

  EXPECT_EQ(boxes, std::vector<std::string>{"Done!"});
  EXPECT_TRUE(SameBytes(GetParam().want, ReadFileBytes(dir_ / "out.txt")));
  EXPECT_TRUE(form_->Label1->Visible());
  // A run of a few bytes takes no whole second, but may cross the start of one.
  EXPECT_TRUE(ElapsedSeconds == 0 || ElapsedSeconds == 1) << ElapsedSeconds;
  EXPECT_EQ(form_->Label1->Caption(), conversion::FormatElapsed(ElapsedSeconds));
  EXPECT_TRUE(form_->Button1->Enabled());
  EXPECT_EQ(gtk_window_get_focus(form_->Window()), form_->ProgressBar1->Widget());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ConvertStyleTest,
    ::testing::Values(StyleCase{"Linux", &TForm1::RadioButton1, "Costs \n$5\n$$6.\nNext.\n\n"},
                      StyleCase{"Windows", &TForm1::RadioButton2,
                                "Costs \r\n$5\r\n$$6.\r\nNext.\r\n\n"},
                      StyleCase{"MacOS", &TForm1::RadioButton3, "Costs \r$5\r$$6.\rNext.\r\n"}),
    CaseName<StyleCase>);

struct BarCase {
  const char* name;
  std::string text;
  TBarState before_first_hook;  // the set-up, as the first hook call finds it
  std::vector<int> positions;   // Position after each hook call
};

// The hook is called once for each full 1000 characters, and Max is that count. With 5500
// characters the bar starts at 1 of 5 and five calls find it at 2, 3, 4, 5 and again 5, as it
// cannot pass Max. Below 1000 there is no call and the bar stays at 0. The last case has 2000
// bytes but 1000 characters, so it gets one call.
const BarCase kBarCases[] = {
    {"Empty", "", {0, 0, 0}, {}},
    {"Chars999", Repeat("a", 999), {0, 0, 0}, {}},
    {"Chars1000", Repeat("a", 1000), {1, 1, 1}, {1}},
    {"Chars1500", Repeat("a", 1500), {1, 1, 1}, {1}},
    {"Chars2000", Repeat("a", 2000), {1, 2, 1}, {2, 2}},
    {"Chars5500", Repeat("a", 5500), {1, 5, 1}, {2, 3, 4, 5, 5}},
    {"TwoByteChars1000", Repeat("\xC3\xA9", 1000), {1, 1, 1}, {1}},
};

class ProgressBarRunTest : public ConvertCommandTest,
                           public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBarRunTest, BarIsSetUpFromTheCharacterCountAndAdvancesOncePerHookCall) {
  // Whatever an earlier run left in the bar, the set-up is the same.
  for (const std::string& earlier : {std::string(), Repeat("b", 7000)}) {
    SCOPED_TRACE("after an earlier run of " + std::to_string(earlier.size()) + " characters");
    WriteFileBytes(dir_ / "in.txt", earlier);
    Convert(dir_ / "in.txt", dir_ / "out.txt");

    std::vector<int> positions;
    std::vector<TBarState> at_hook;
    form_->AfterProgressHook = [&] {
      positions.push_back(form_->ProgressBar1->Position());
      at_hook.push_back(Bar());
    };
    WriteFileBytes(dir_ / "in.txt", GetParam().text);
    Convert(dir_ / "in.txt", dir_ / "out.txt");
    // The hook refers to vectors local to this round; left in place, it would write to them after
    // their end when the next round's earlier run begins.
    form_->AfterProgressHook = nullptr;

    EXPECT_EQ(positions, GetParam().positions);
    if (!at_hook.empty()) {
      const TBarState first = at_hook.front();
      // The hook runs after the bar has advanced, so one step is taken back to get the set-up. For
      // 2000 characters {1, 2, 2} becomes {1, 2, 1}; for 1000 the bar had no room to move, and {1,
      // 1, 1} stays.
      const TBarState set_up{first.min, first.max, first.position - (first.max > first.min)};
      EXPECT_EQ(set_up, GetParam().before_first_hook);
    } else {
      // Without a hook call nothing has moved the bar, so its state after the run is still the
      // set-up.
      EXPECT_EQ(Bar(), GetParam().before_first_hook);
    }
    EXPECT_EQ(form_->ProgressBar1->Step(), 1);
    EXPECT_TRUE(form_->ProgressBar1->Smooth());
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ProgressBarRunTest, ::testing::ValuesIn(kBarCases),
                         CaseName<BarCase>);

TEST_F(ConvertCommandTest, MissingInputEndsTheRunAndLeavesEverythingAsItWas) {
  // These 5000 characters leave the bar at {1, 5, 5}, a state that a new set-up for an empty text
  // would visibly change.
  WriteFileBytes(dir_ / "in.txt", Repeat("x.", 2500));
  Convert(dir_ / "in.txt", dir_ / "first.txt");
  const TBarState bar_before = Bar();
  const std::string caption_before = form_->Label1->Caption();
  // Differs from the 0 or 1 second the first run left, so an overwritten time would show.
  ElapsedSeconds = 42;

  form_->Edit1->SetText(dir_ / "missing.txt");
  form_->Edit2->SetText(dir_ / "out.txt");
  try {
    // Called directly rather than through the button's signal, so the exception reaches the catch
    // below and its code and text can be checked.
    form_->Button1Click(form_->Button1);
    FAIL() << "a missing input must end the command with a failure";
  } catch (const conversion::TextFileError& failure) {
    EXPECT_EQ(failure.Code(), 2);
    EXPECT_STREQ(failure.Text(), "File not found");
  }
  // The first run had made the label visible, so the failed run has hidden it while keeping its
  // caption.
  EXPECT_FALSE(form_->Label1->Visible());
  EXPECT_EQ(form_->Label1->Caption(), caption_before);
  EXPECT_EQ(Bar(), bar_before);
  EXPECT_EQ(ElapsedSeconds, 42);
  EXPECT_TRUE(form_->Button1->Enabled()) << "a failed run must not leave convert disabled";
  // No "out.txt" appears: the run ended before it created any output.
  EXPECT_EQ(testing::ListDirectory(dir_.Path()), (std::vector<std::string>{"first.txt", "in.txt"}));
}

TEST_F(ConvertCommandTest, UnwritableOutputEndsTheRunAfterTheTransform) {
  WriteFileBytes(dir_ / "in.txt", Repeat("y", 3000));
  form_->Edit1->SetText(dir_ / "in.txt");
  form_->Edit2->SetText(dir_ / "no-such-dir/out.txt");
  EXPECT_THROW(form_->Button1Click(form_->Button1), conversion::TextFileError);
  EXPECT_FALSE(form_->Label1->Visible());
  // 3000 characters give a Max of 3, and three steps from 1 end there. The bar shows that the
  // whole text was processed before the output failed to open.
  EXPECT_EQ(Bar(), (TBarState{1, 3, 3})) << "as the transform left it";
  EXPECT_TRUE(form_->Button1->Enabled());
}

TEST_F(ConvertCommandTest, OutputPathChangedDuringTheRunIsWhereTheOutputGoes) {
  WriteFileBytes(dir_ / "in.txt", Repeat("z", 2500));
  // 2500 characters give two hook calls, both before the output is opened, so the name that counts
  // is the one in the field after the transform.
  form_->AfterProgressHook = [&] { form_->Edit2->SetText(dir_ / "changed.txt"); };
  Convert(dir_ / "in.txt", dir_ / "typed.txt");
  // The text has no dot or dollar sign, so the output is the input plus the closing "\n".
  EXPECT_EQ(ReadFileBytes(dir_ / "changed.txt"), Repeat("z", 2500) + "\n");
  EXPECT_EQ(testing::ListDirectory(dir_.Path()),
            (std::vector<std::string>{"changed.txt", "in.txt"}));
}

TEST_F(ConvertCommandTest, StyleChangedDuringTheRunAppliesToLaterBreaks) {
  // Character 1000 is the first "." of the second half: the hook comes just before it.
  WriteFileBytes(dir_ / "in.txt", Repeat("abcd.", 200) + Repeat("abcd.", 200));
  int calls = 0;
  form_->AfterProgressHook = [&] {
    // Only the first of the two calls switches the style, from the "\n" the run began with to
    // "\r\n".
    if (++calls == 1) gtk_button_clicked(GTK_BUTTON(form_->RadioButton2->Widget()));
  };
  Convert(dir_ / "in.txt", dir_ / "out.txt");
  EXPECT_EQ(calls, 2);
  // The 200th group's dot is character 1000 and already gets the new style, as the hook runs
  // before that character's break is written: 199 groups end with "\n" and 201 with "\r\n".
  EXPECT_TRUE(SameBytes(Repeat("abcd.\n", 199) + "abcd" + ".\r\n" + Repeat("abcd.\r\n", 200) + "\n",
                        ReadFileBytes(dir_ / "out.txt")));
}

TEST_F(ConvertCommandTest, ClickOnConvertDuringARunStartsNoSecondRun) {
  WriteFileBytes(dir_ / "in.txt", Repeat("q", 3000));
  std::vector<bool> enabled_during_run;
  form_->AfterProgressHook = [&] {
    enabled_during_run.push_back(form_->Button1->Enabled());
    // Tries to start a second run from inside the first, at each of the three hook calls.
    gtk_button_clicked(GTK_BUTTON(form_->Button1->Widget()));
  };
  const auto boxes = Convert(dir_ / "in.txt", dir_ / "out.txt");
  form_->AfterProgressHook = nullptr;
  // Gives a click that was only queued the chance to start its run before the checks.
  testing::PumpPendingEvents();
  EXPECT_EQ(boxes, std::vector<std::string>{"Done!"});
  // Three entries are what one run of 3000 characters produces; a nested run would have added
  // more.
  EXPECT_EQ(enabled_during_run, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(form_->Button1->Enabled());
}

TEST_F(ConvertCommandTest, EnterInTheOutputFieldConvertsAsAClickDoes) {
  const std::string text = Repeat("One. Two $3 and $$4. ", 300);
  WriteFileBytes(dir_ / "in.txt", text);
  gtk_button_clicked(GTK_BUTTON(form_->RadioButton2->Widget()));
  const auto click_boxes = Convert(dir_ / "in.txt", dir_ / "by-click.txt");

  form_->Edit2->SetText(dir_ / "by-enter.txt");
  // Replaced by a text no run produces, so the caption check below proves that the run started by
  // Enter set it.
  form_->Label1->SetCaption("old");
  std::vector<std::string> enter_boxes;
  AnswerNextDialog([&enter_boxes](GtkDialog* dialog) {
    enter_boxes.push_back(testing::MessageDialogText(dialog));
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
  });
  form_->Edit2->SetFocus();
  testing::SendKey(GTK_WIDGET(form_->Window()), GDK_Return);
  // The key goes through the event loop, so the test waits until the box has been seen; the pump
  // after it lets the rest of the command finish.
  ASSERT_TRUE(testing::PumpEventsUntil([&] { return !enter_boxes.empty(); }));
  testing::PumpPendingEvents();

  EXPECT_EQ(click_boxes, std::vector<std::string>{"Done!"});
  EXPECT_EQ(enter_boxes, std::vector<std::string>{"Done!"});
  const std::string by_click = ReadFileBytes(dir_ / "by-click.txt");
  EXPECT_TRUE(SameBytes(by_click, ReadFileBytes(dir_ / "by-enter.txt")));
  // The blank after the dot is kept and starts the next line: four characters, "\r\n", then " Two
  // ", eleven bytes in all.
  EXPECT_EQ(by_click.substr(0, 11), "One.\r\n Two ");
  EXPECT_EQ(form_->Label1->Caption(), conversion::FormatElapsed(ElapsedSeconds));
  EXPECT_TRUE(form_->Label1->Visible());
  EXPECT_EQ(gtk_window_get_focus(form_->Window()), form_->ProgressBar1->Widget());
}

TEST_F(ConvertCommandTest, EnterInTheOutputFieldDuringARunStartsNoSecondRun) {
  // 3000 characters, so a single run calls the hook three times; a second run would raise the
  // count.
  WriteFileBytes(dir_ / "in.txt", Repeat("q.", 1500));
  int hook_calls = 0;
  form_->AfterProgressHook = [&] {
    ++hook_calls;
    // What GtkEntry does on Enter, while the run handles events.
    g_signal_emit_by_name(form_->Edit2->Widget(), "activate");
  };
  const auto boxes = Convert(dir_ / "in.txt", dir_ / "out.txt");
  form_->AfterProgressHook = nullptr;
  testing::PumpPendingEvents();
  EXPECT_EQ(boxes, std::vector<std::string>{"Done!"});
  EXPECT_EQ(hook_calls, 3);
  EXPECT_TRUE(SameBytes(Repeat("q.\n", 1500) + "\n", ReadFileBytes(dir_ / "out.txt")));
}

TEST_F(ConvertCommandTest, CloseRequestDuringARunFinishesTheOutputWithoutTheDoneBox) {
  // The close request ends the whole program, so it runs in a child of its own.
  EXPECT_EXIT(
      {
        WriteFileBytes(dir_ / "in.txt", Repeat("w.", 2000));
        form_->AfterProgressHook = [&] { testing::SendDelete(GTK_WIDGET(form_->Window())); };
        bool box_shown = false;
        AnswerNextDialog([&box_shown](GtkDialog* dialog) {
          // No box is expected here. One that opens all the same is noted and answered, so the
          // child ends with status 1 instead of waiting for a click.
          box_shown = true;
          gtk_dialog_response(dialog, GTK_RESPONSE_OK);
        });
        form_->Edit1->SetText(dir_ / "in.txt");
        form_->Edit2->SetText(dir_ / "out.txt");
        // The click arrives from the event loop, which ends once the handler has returned.
        g_idle_add(
            +[](gpointer form) {
              static_cast<TForm1*>(form)->Button1Click(nullptr);
              // Removes the idle source after one call; otherwise the loop would start the command
              // again.
              return G_SOURCE_REMOVE;
            },
            form_.get());
        components::Application().Run(form_->Window());
        const bool complete = ReadFileBytes(dir_ / "out.txt") == Repeat("w.\n", 2000) + "\n";
        const bool ok = complete && !box_shown && components::Application().Terminated() &&
                        form_->Label1->Visible();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConvertCommandTest, AboutShowsTheDescriptionAndChangesNothing) {
  EXPECT_EQ(AboutText().size(), 192u);
  // The field, the style and the time are set to recognisable values first, so that a change made
  // by the about command would show below.
  form_->Edit1->SetText("in");
  gtk_button_clicked(GTK_BUTTON(form_->RadioButton3->Widget()));
  ElapsedSeconds = 5;
  testing::TMessageBoxView view;
  AnswerNextDialog([&view](GtkDialog* dialog) {
    view = testing::ReadMessageBox(dialog);
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
  });
  form_->Button2Click(form_->Button2);
  EXPECT_EQ(view.text,
            "splitta\n\nlicence: gpl\n\nThis is auxiliary tool for anytext file\n"
            "Purpose is to make new text file based on existing\n"
            "After every . (dot) it makes new line\nOS determines line endings format");
  EXPECT_EQ(view.type, GTK_MESSAGE_INFO);
  EXPECT_EQ(view.title, "");
  EXPECT_EQ(form_->Edit1->Text(), "in");
  EXPECT_EQ(form_->SelectedLineEndStyle(), conversion::TLineEndStyle::lesMacOS);
  EXPECT_EQ(ElapsedSeconds, 5);
  EXPECT_FALSE(form_->Label1->Visible());
}

}  // namespace
}  // namespace splitta::ui

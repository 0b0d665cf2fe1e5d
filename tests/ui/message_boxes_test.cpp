// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_boxes.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gtk_events.h"
#include "tests/support/message_box_probe.h"

namespace splitta::ui {
namespace {

using splitta::testing::AnswerNextDialog;
using splitta::testing::DialogButton;
using splitta::testing::ReadMessageBox;
using splitta::testing::SendDelete;
using splitta::testing::SendKey;
using splitta::testing::TMessageBoxView;

// Checks the wording of the message boxes, then opens real ones and answers them from code. A box
// holds up its caller until it is closed, so each test hands AnswerNextDialog a handler before it
// makes the call. The handler copies what the box shows into a view where needed and then closes
// it; the expectations on that view run after the call has returned. Ways to close a box are kept
// as CloseCase tables: the information box must return for each of its cases, while the error box
// must end the program for each of its own.
struct TextCase {
  const char* name;
  std::string message;
  // Line breaks are carriage returns here, as ErrorDialogText returns them; the box itself shows
  // line feeds.
  std::string want;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& test_case, std::ostream* out) { *out << test_case.name; }

// A full stop is added unless the message is empty or already ends in one. "a.b" becomes "a.b."
// because a dot in the middle does not count, and an empty message leaves just the two carriage
// returns in front of the instructions.
const TextCase kTextCases[] = {
    {"FullStopAppended", "File not found",
     "File not found.\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the "
     "program."},
    {"NoSecondFullStop", "Disk Full.",
     "Disk Full.\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the "
     "program."},
    {"EmptyMessageStartsWithTheTwoCrs", "",
     "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program."},
    {"OnlyALastFullStopCounts", "a.b",
     "a.b.\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program."},
};

class ErrorDialogTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorDialogTextTest, MessageThenInstructions) {
  EXPECT_EQ(ErrorDialogText(GetParam().message), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorDialogTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ErrorDialogTitleTest, ApplicationTitleOrErrorWhenThereIsNone) {
  EXPECT_EQ(ErrorDialogTitle("splitta"), "splitta");
  EXPECT_EQ(ErrorDialogTitle(""), "Error");
}

// Runs inside a handler while the box is open. The assertion returns before the click if the box
// has no such button.
void ClickButton(GtkDialog* dialog, const char* stock_id) {
  GtkWidget* button = DialogButton(dialog, stock_id);
  ASSERT_NE(button, nullptr) << stock_id;
  gtk_button_clicked(GTK_BUTTON(button));
}

TEST(ShowInfoMessageTest, InformationBoxWithEmptyTitleAndOneFocusedOk) {
  TMessageBoxView view;
  AnswerNextDialog([&view](GtkDialog* dialog) {
    // Read before the click, because the click ends the dialog and its widgets may not outlive it.
    view = ReadMessageBox(dialog);
    ClickButton(dialog, GTK_STOCK_OK);
  });
  ShowInfoMessage("Done!");

  EXPECT_EQ(view.title, "");
  EXPECT_EQ(view.type, GTK_MESSAGE_INFO);
  EXPECT_EQ(view.shown_text, "Done!");
  EXPECT_EQ(view.buttons, std::vector<std::string>{GTK_STOCK_OK});
  // Focus and default are separate properties in GTK; with both on OK, Return closes the box.
  EXPECT_EQ(view.focused, GTK_STOCK_OK);
  EXPECT_EQ(view.default_button, GTK_STOCK_OK);
}

TEST(ShowInfoMessageTest, LineBreaksStartNewLinesAndMarkupStaysLiteral) {
  TMessageBoxView view;
  AnswerNextDialog([&view](GtkDialog* dialog) {
    view = ReadMessageBox(dialog);
    ClickButton(dialog, GTK_STOCK_OK);
  });
  // Holds each kind of line break once: CR LF, a lone CR and a lone LF. The pair must count as one
  // break, so four lines are expected and not five.
  ShowInfoMessage("splits <b>x</b> & y\r\nline two\rline three\nline four");

  // The tags and the ampersand come out as typed, so the message is not read as Pango markup.
  EXPECT_EQ(view.shown_text, "splits <b>x</b> & y\nline two\nline three\nline four");
}

// Every way of closing the box returns from ShowInfoMessage, as OK does.
struct CloseCase {
  const char* name;
  // Given the open dialog; it has to close it, or the call under test would not return.
  std::function<void(GtkDialog*)> close;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CloseCase& test_case, std::ostream* out) { *out << test_case.name; }

const CloseCase kInfoCloseCases[] = {
    {"ClickOk", [](GtkDialog* dialog) { ClickButton(dialog, GTK_STOCK_OK); }},
    {"Return", [](GtkDialog* dialog) { SendKey(GTK_WIDGET(dialog), GDK_Return); }},
    {"Escape", [](GtkDialog* dialog) { SendKey(GTK_WIDGET(dialog), GDK_Escape); }},
    {"WindowManagerClose", [](GtkDialog* dialog) { SendDelete(GTK_WIDGET(dialog)); }},
};

class ShowInfoMessageCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ShowInfoMessageCloseTest, Returns) {
  // Without this flag the test would also pass if ShowInfoMessage returned without opening a box.
  bool answered = false;
  AnswerNextDialog([&answered](GtkDialog* dialog) {
    answered = true;
    GetParam().close(dialog);
  });
  ShowInfoMessage("Done!");
  EXPECT_TRUE(answered);
  // The box is gone once the call returns.
  GList* toplevels = gtk_window_list_toplevels();
  // GTK also lists hidden toplevels, so only a dialog that is still visible counts as left over.
  for (GList* item = toplevels; item != nullptr; item = item->next)
    EXPECT_FALSE(GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)));
  // The list belongs to the caller but its windows do not, so only the list is freed.
  g_list_free(toplevels);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowInfoMessageCloseTest, ::testing::ValuesIn(kInfoCloseCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ShowErrorDialogTest, ErrorBoxTitledAfterTheProgramWithFocusedOkAndCancel) {
  TMessageBoxView view;
  AnswerNextDialog([&view](GtkDialog* dialog) {
    view = ReadMessageBox(dialog);
    ClickButton(dialog, GTK_STOCK_OK);
  });
  ShowErrorDialog("File not found");

  // The title follows the name of the running executable, so renaming the test program changes
  // this value.
  EXPECT_EQ(view.title, "ui_tests");
  EXPECT_EQ(view.type, GTK_MESSAGE_ERROR);
  EXPECT_EQ(view.shown_text,
            "File not found.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to "
            "kill the program.");
  EXPECT_EQ(view.buttons, (std::vector<std::string>{GTK_STOCK_CANCEL, GTK_STOCK_OK}));
  // OK has the focus although Cancel comes first in the list of buttons.
  EXPECT_EQ(view.focused, GTK_STOCK_OK);
  EXPECT_EQ(view.default_button, GTK_STOCK_OK);
}

TEST(ShowErrorDialogTest, MarkupInTheMessageStaysLiteral) {
  TMessageBoxView view;
  AnswerNextDialog([&view](GtkDialog* dialog) {
    view = ReadMessageBox(dialog);
    ClickButton(dialog, GTK_STOCK_OK);
  });
  ShowErrorDialog("<i>bad</i> path");
  // The first 16 characters are the message and its added full stop; the cut leaves out the
  // instructions.
  EXPECT_EQ(view.shown_text.substr(0, 16), "<i>bad</i> path.");
}

// Escape and closing the window count as Cancel here. Return is not listed, because OK is the
// default button and lets the program go on.
const CloseCase kErrorEndCases[] = {
    {"Cancel", [](GtkDialog* dialog) { ClickButton(dialog, GTK_STOCK_CANCEL); }},
    {"Escape", [](GtkDialog* dialog) { SendKey(GTK_WIDGET(dialog), GDK_Escape); }},
    {"WindowManagerClose", [](GtkDialog* dialog) { SendDelete(GTK_WIDGET(dialog)); }},
};

class ShowErrorDialogEndTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ShowErrorDialogEndTest, EndsTheProgramWithStatusZero) {
  // Set up before EXPECT_EXIT, which runs its statement in a child process: the child needs the
  // handler to answer its box, and its exit leaves the test program running.
  AnswerNextDialog(GetParam().close);
  EXPECT_EXIT(ShowErrorDialog("File not found"), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowErrorDialogEndTest, ::testing::ValuesIn(kErrorEndCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace splitta::ui

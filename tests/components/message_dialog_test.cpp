// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/message_dialog.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "tests/support/gtk_events.h"
#include "tests/support/message_box_probe.h"

namespace splitta::components {
namespace {

using splitta::testing::AnswerNextDialog;
using splitta::testing::DialogButton;
using splitta::testing::ReadMessageBox;
using splitta::testing::TMessageBoxView;

// `input` goes through UnifyLineBreaks and must come out as `want`, byte for byte.
struct LineBreakCase {
  const char* name;
  std::string input;
  std::string want;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LineBreakCase& test_case, std::ostream* out) { *out << test_case.name; }

// A CR directly followed by LF counts as one break; any other CR or LF is a break of its own. In
// CrCrLf the first CR stands alone and the second pairs with the LF, giving two LFs. In
// LfThenCrIsTwoBreaks the order is reversed, so nothing pairs.
const LineBreakCase kLineBreakCases[] = {
    {"Empty", "", ""},
    {"NoBreak", "Done!", "Done!"},
    {"Lf", "a\nb", "a\nb"},
    {"CrLf", "a\r\nb", "a\nb"},
    {"LoneCr", "a\rb", "a\nb"},
    {"TwoCrsTwoLines", "a\r\rb", "a\n\nb"},
    {"LfThenCrIsTwoBreaks", "a\n\rb", "a\n\nb"},
    {"CrLfTwice", "\r\n\r\n", "\n\n"},
    {"CrCrLf", "\r\r\n", "\n\n"},
    {"TrailingCr", "a\r", "a\n"},
};

class UnifyLineBreaksTest : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(UnifyLineBreaksTest, EachBreakBecomesOneLf) {
  EXPECT_EQ(UnifyLineBreaks(GetParam().input), GetParam().want);
}

// The names are C strings, while GoogleTest wants a std::string from the name generator, hence the
// conversion.
INSTANTIATE_TEST_SUITE_P(Cases, UnifyLineBreaksTest, ::testing::ValuesIn(kLineBreakCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(RunMessageDialogTest, ShowsTextLiterallyWithTitleIconAndFocusedDefault) {
  TMessageBoxView view;
  // The answer has to be queued before RunMessageDialog, which returns only once the box has been
  // answered. The lambda fills `view` by reference while the box is up, so the checks below need
  // no live dialog.
  AnswerNextDialog([&view](GtkDialog* dialog) {
    view = ReadMessageBox(dialog);
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
  });
  // The text combines a CRLF, a markup tag and printf directives. A box that treated it as markup
  // or as a format string would change it; only the line break may come out different.
  RunMessageDialog({.kind = TMessageKind::kError,
                    .title = "Box title",
                    .text = "one\r\ntwo <b>x</b> 100% %s",
                    .buttons = {TDialogButton::kOk, TDialogButton::kCancel},
                    .default_button = TDialogButton::kCancel,
                    .escape_answer = TDialogButton::kCancel});

  EXPECT_EQ(view.title, "Box title");
  EXPECT_EQ(view.type, GTK_MESSAGE_ERROR);
  EXPECT_EQ(view.text, "one\ntwo <b>x</b> 100% %s");
  EXPECT_EQ(view.shown_text, "one\ntwo <b>x</b> 100% %s");
  // Cancel stands before OK although the request lists OK first, so the order on screen does not
  // follow the order of `buttons`.
  EXPECT_EQ(view.buttons, (std::vector<std::string>{GTK_STOCK_CANCEL, GTK_STOCK_OK}));
  // Focus must follow default_button as well; both are compared by stock id.
  EXPECT_EQ(view.focused, GTK_STOCK_CANCEL);
  EXPECT_EQ(view.default_button, GTK_STOCK_CANCEL);
}

// Only the default is wrong here, since the escape answer is among the buttons. No answer is
// queued, so the exception has to come before a box is run.
TEST(RunMessageDialogTest, RefusesADefaultThatIsNotOneOfTheButtons) {
  EXPECT_THROW(RunMessageDialog({.kind = TMessageKind::kInformation,
                                 .title = "",
                                 .text = "never shown",
                                 .buttons = {TDialogButton::kOk},
                                 .default_button = TDialogButton::kCancel,
                                 .escape_answer = TDialogButton::kOk}),
               std::invalid_argument);
}

// How the user ends the box, and what RunMessageDialog must report for it.
struct AnswerCase {
  const char* name;
  // The button that Return must choose.
  TDialogButton default_button;
  // The result for Escape and for closing the window, neither of which names a button.
  TDialogButton escape_answer;
  // Runs on the open dialog and must end it, or RunMessageDialog would not return.
  std::function<void(GtkDialog*)> answer;
  TDialogButton want;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AnswerCase& test_case, std::ostream* out) { *out << test_case.name; }

// A missing button is reported by its stock id, and the assertion returns before a null widget
// reaches gtk_button_clicked. ASSERT_NE can be used here because the function returns void.
void Click(GtkDialog* dialog, const char* stock_id) {
  GtkWidget* button = DialogButton(dialog, stock_id);
  ASSERT_NE(button, nullptr) << stock_id;
  gtk_button_clicked(GTK_BUTTON(button));
}

// The settings make the source of each result visible. The Escape, close and Return cases have a
// default that differs from the escape answer: with default OK and escape answer Cancel, Escape
// must give Cancel and Return must give OK. ClickCancel sets both to OK, so its Cancel can come
// only from the click.
const AnswerCase kAnswerCases[] = {
    {"ClickOk", TDialogButton::kOk, TDialogButton::kCancel,
     [](GtkDialog* dialog) { Click(dialog, GTK_STOCK_OK); }, TDialogButton::kOk},
    {"ClickCancel", TDialogButton::kOk, TDialogButton::kOk,
     [](GtkDialog* dialog) { Click(dialog, GTK_STOCK_CANCEL); }, TDialogButton::kCancel},
    {"EscapeGivesEscapeAnswerCancel", TDialogButton::kOk, TDialogButton::kCancel,
     [](GtkDialog* dialog) { splitta::testing::SendKey(GTK_WIDGET(dialog), GDK_Escape); },
     TDialogButton::kCancel},
    {"EscapeGivesEscapeAnswerOk", TDialogButton::kCancel, TDialogButton::kOk,
     [](GtkDialog* dialog) { splitta::testing::SendKey(GTK_WIDGET(dialog), GDK_Escape); },
     TDialogButton::kOk},
    {"WindowManagerCloseGivesEscapeAnswer", TDialogButton::kOk, TDialogButton::kCancel,
     [](GtkDialog* dialog) { splitta::testing::SendDelete(GTK_WIDGET(dialog)); },
     TDialogButton::kCancel},
    {"ReturnChoosesDefaultOk", TDialogButton::kOk, TDialogButton::kCancel,
     [](GtkDialog* dialog) { splitta::testing::SendKey(GTK_WIDGET(dialog), GDK_Return); },
     TDialogButton::kOk},
    {"ReturnChoosesDefaultCancel", TDialogButton::kCancel, TDialogButton::kOk,
     [](GtkDialog* dialog) { splitta::testing::SendKey(GTK_WIDGET(dialog), GDK_Return); },
     TDialogButton::kCancel},
};

class RunMessageDialogAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RunMessageDialogAnswerTest, ReportsTheChosenButton) {
  const AnswerCase& test_case = GetParam();
  // Queued first, as the call below blocks until the answer has been given.
  AnswerNextDialog(test_case.answer);
  // Both buttons are offered in every case, so each default and escape answer in the table is
  // valid.
  const TDialogButton got =
      RunMessageDialog({.kind = TMessageKind::kInformation,
                        .title = "",
                        .text = "Question",
                        .buttons = {TDialogButton::kOk, TDialogButton::kCancel},
                        .default_button = test_case.default_button,
                        .escape_answer = test_case.escape_answer});
  EXPECT_EQ(got, test_case.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunMessageDialogAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace splitta::components

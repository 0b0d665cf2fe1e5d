// SPDX-License-Identifier: GPL-3.0-or-later
// The application object reporting failures through the program's own error dialog.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "components/application.h"
#include "tests/support/gtk_events.h"
#include "tests/support/guarded_signal.h"
#include "tests/support/message_box_probe.h"
#include "ui/message_boxes.h"

namespace splitta::ui {
namespace {

using components::Application;
using components::GObjectPtr;
using splitta::testing::AnswerNextDialog;

class ErrorReportingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string program_name = "ui_tests";
    int argc = 1;
    std::array<char*, 2> args{program_name.data(), nullptr};
    char** argv = args.data();
    Application().Initialize(argc, argv);
    Application().SetErrorDialog(ShowErrorDialog);
  }

  // Emits "clicked" on a new button whose handler is `handler`, connected like the window's.
  static void ClickButtonWith(std::function<void()> handler) {
    const GObjectPtr<GtkWidget> button(GTK_WIDGET(g_object_ref_sink(gtk_button_new())));
    splitta::testing::ConnectGuarded(button.get(), "clicked", std::move(handler));
    g_signal_emit_by_name(button.get(), "clicked");
    gtk_widget_destroy(button.get());
  }
};

TEST_F(ErrorReportingTest, FailureOfAHandlerOpensTheErrorDialogAndOkGoesOn) {
  std::string dialog_text;
  AnswerNextDialog([&dialog_text](GtkDialog* dialog) {
    dialog_text = splitta::testing::MessageDialogText(dialog);
    gtk_button_clicked(GTK_BUTTON(splitta::testing::DialogButton(dialog, GTK_STOCK_OK)));
  });
  bool after_throw_ran = false;
  ::testing::internal::CaptureStdout();
  ClickButtonWith([&after_throw_ran] {
    throw std::runtime_error("File not found");
    after_throw_ran = true;
  });
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(dialog_text,
            "File not found.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to "
            "kill the program.");
  EXPECT_FALSE(after_throw_ran);
  EXPECT_FALSE(Application().Terminated());
  EXPECT_NE(out.find("File not found\n"), std::string::npos) << out;
}

TEST_F(ErrorReportingTest, FailureWhileTheErrorDialogIsOpenEndsTheProgramWithoutASecondDialog) {
  EXPECT_EXIT(
      {
        Application().AddFinalizer([] { std::fputs("finalized\n", stderr); });
        AnswerNextDialog([](GtkDialog*) {
          // A handler that runs inside the open dialog's loop fails as well; a second dialog
          // would leave this process waiting forever.
          ClickButtonWith([] { throw std::runtime_error("Access denied"); });
        });
        ClickButtonWith([] { throw std::runtime_error("File not found"); });
      },
      ::testing::ExitedWithCode(0), "^finalized\n$");
}

}  // namespace
}  // namespace splitta::ui

// SPDX-License-Identifier: GPL-3.0-or-later
// The application object reporting failures through the program's own error dialog.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/application.h"
#include "tests/support/gtk_events.h"
#include "tests/support/guarded_signal.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/scratch_dir.h"
#include "ui/form1.h"
#include "ui/form1_design.h"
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
  EXPECT_NE(out.find("Unhandled failure: File not found ("), std::string::npos) << out;
}

// The diagnostic of a missing input names where the engine raised the failure and the
// command that called it, not only the event loop that caught it.
TEST_F(ErrorReportingTest, DiagnosticOfAMissingInputNamesTheReadAndTheConvertCommand) {
  const splitta::testing::TScratchDir dir;
  TForm1 form(Form1DesignText());
  form.Edit1->SetText(dir / "missing.txt");
  form.Edit2->SetText(dir / "out.txt");
  AnswerNextDialog([](GtkDialog* dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_OK); });
  ::testing::internal::CaptureStdout();
  gtk_button_clicked(GTK_BUTTON(form.Button1->Widget()));
  const std::string out = ::testing::internal::GetCapturedStdout();

  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(
      lines[0].starts_with("Unhandled failure: File not found, raised in ReadJoinedText at "))
      << out;
  EXPECT_NE(lines[0].find("conversion/text_file.cpp:"), std::string::npos) << out;
  // The frames, innermost first: the read, then the command that called it.
  const auto frame_of = [&lines](const std::string& function) {
    for (std::size_t index = 1; index < lines.size(); ++index) {
      if (lines[index].starts_with("#") && lines[index].find(" " + function) != std::string::npos)
        return index;
    }
    return std::size_t{0};
  };
  // Functions that return a std::string are demangled with "[abi:cxx11]" after their name.
  const std::size_t read = frame_of("splitta::conversion::ReadJoinedText");
  const std::size_t command = frame_of("splitta::ui::TForm1::Button1Click(");
  EXPECT_NE(read, 0u) << out;
  EXPECT_NE(command, 0u) << out;
  EXPECT_LT(read, command) << out;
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

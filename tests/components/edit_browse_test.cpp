// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+O in a path field: the toolkit's file chooser, in the mode the field asks for, starting
// at the field's path; only a chosen file changes the field.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/controls/edit.h"
#include "components/form.h"
#include "tests/support/gtk_events.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/scratch_dir.h"

namespace splitta::components {
namespace {

constexpr const char* kHint = "The file to write. Ctrl+O chooses it in a file chooser.";

// What the chooser was like when it opened.
struct TChooserSeen {
  bool opened = false;
  std::string title;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool asks_before_overwriting = true;
  std::string starts_at;  // the file it names at first, "" for none
  bool modal_over_the_form = false;
};

class EditBrowseTest : public ::testing::Test {
 protected:
  EditBrowseTest() {
    auto edit = std::make_unique<TEdit>();
    edit_ = edit.get();
    form_.InsertControl(*edit_);
    edit_->SetBounds(8, 8, 300, 0);
    form_.AdoptControl(std::move(edit));
    gtk_widget_show_all(GTK_WIDGET(form_.Window()));
    testing::PumpPendingEvents();
  }

  // Answers the next chooser with `answer`, noting what it was like when it opened.
  void AnswerChooser(std::function<void(GtkDialog*)> answer) {
    testing::AnswerNextDialog([this, answer = std::move(answer)](GtkDialog* dialog) {
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
      seen_.opened = true;
      seen_.title = gtk_window_get_title(GTK_WINDOW(dialog));
      seen_.action = gtk_file_chooser_get_action(chooser);
      seen_.asks_before_overwriting = gtk_file_chooser_get_do_overwrite_confirmation(chooser);
      seen_.modal_over_the_form =
          gtk_window_get_modal(GTK_WINDOW(dialog)) &&
          gtk_window_get_transient_for(GTK_WINDOW(dialog)) == form_.Window();
      gchar* file_name = gtk_file_chooser_get_filename(chooser);
      seen_.starts_at = file_name != nullptr ? file_name : "";
      g_free(file_name);
      answer(dialog);
    });
  }

  // Presses `keyval` with `modifiers` in the field; returns whether the field took the key as
  // its own.
  bool Press(guint keyval, GdkModifierType modifiers) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(edit_->Widget())));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = modifiers;
    const bool taken = gtk_widget_event(edit_->Widget(), event) != FALSE;
    gdk_event_free(event);
    testing::PumpPendingEvents();
    return taken;
  }

  // Polls the chooser until it names a file, notes that file as its start, and presses OK.
  void PressOkOnceAFileIsNamed(GtkDialog* dialog) {
    struct TPendingOk {
      EditBrowseTest* test;
      GtkDialog* dialog;
    };
    g_timeout_add(
        20,
        +[](gpointer data) noexcept -> gboolean {
          auto* pending = static_cast<TPendingOk*>(data);
          gchar* file_name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(pending->dialog));
          if (file_name == nullptr) return G_SOURCE_CONTINUE;
          pending->test->seen_.starts_at = file_name;
          g_free(file_name);
          gtk_dialog_response(pending->dialog, GTK_RESPONSE_ACCEPT);
          delete pending;
          return G_SOURCE_REMOVE;
        },
        new TPendingOk{this, dialog});
  }

  testing::TScratchDir dir_;
  TForm form_;
  TEdit* edit_ = nullptr;
  TChooserSeen seen_;
};

TEST_F(EditBrowseTest, HintIsTheTooltipAndTheAccessibleDescription) {
  edit_->EnableFileBrowsing(TFileChooserMode::kSave, "Output file", kHint);
  gchar* tooltip = gtk_widget_get_tooltip_text(edit_->Widget());
  EXPECT_STREQ(tooltip, kHint);
  g_free(tooltip);
  EXPECT_EQ(edit_->AccessibleDescription(), kHint);
}

// Cancel and Escape (which closes a dialog with no answer) both leave the field alone.
TEST_F(EditBrowseTest, CancelOrEscapeLeavesTheFieldAsItWas) {
  edit_->EnableFileBrowsing(TFileChooserMode::kOpen, "Input file", kHint);
  const std::string existing = dir_ / "notes.txt";
  testing::WriteFileBytes(existing, "a.b");
  edit_->SetText(existing);
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    seen_ = {};
    AnswerChooser([escape](GtkDialog* dialog) {
      if (escape) {
        testing::SendKey(GTK_WIDGET(dialog), GDK_KEY_Escape);
      } else {
        gtk_button_clicked(GTK_BUTTON(testing::DialogButton(dialog, GTK_STOCK_CANCEL)));
      }
    });
    EXPECT_TRUE(Press(GDK_KEY_o, GDK_CONTROL_MASK));
    ASSERT_TRUE(seen_.opened);
    EXPECT_EQ(seen_.title, "Input file");
    EXPECT_EQ(seen_.action, GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_TRUE(seen_.modal_over_the_form);
    EXPECT_EQ(edit_->Text(), existing);
  }
}

// The output chooser asks nothing about an existing file, starts at the field's name in its
// folder (a relative one taken from the working directory), and fills the field on OK; the
// letter's case does not matter, Caps Lock neither.
TEST_F(EditBrowseTest, SaveChooserStartsAtTheFieldsPathAndFillsTheFieldWithTheChoice) {
  edit_->EnableFileBrowsing(TFileChooserMode::kSave, "Output file", kHint);
  const std::string wanted = dir_ / "split notes.txt";
  edit_->SetText("  " + wanted + "  ");
  // The chooser takes in its starting folder in the background: OK is pressed once it names
  // a file, as a user would see it first.
  AnswerChooser([this](GtkDialog* dialog) { PressOkOnceAFileIsNamed(dialog); });
  EXPECT_TRUE(Press(GDK_KEY_O, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_LOCK_MASK)));
  ASSERT_TRUE(seen_.opened);
  EXPECT_EQ(seen_.title, "Output file");
  EXPECT_EQ(seen_.action, GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_FALSE(seen_.asks_before_overwriting);
  EXPECT_EQ(seen_.starts_at, wanted);
  EXPECT_EQ(edit_->Text(), wanted);
  EXPECT_TRUE(gtk_widget_is_focus(edit_->Widget())) << "typing goes on in the field";
  EXPECT_EQ(testing::ListDirectory(dir_.Path()), std::vector<std::string>{})
      << "choosing writes nothing";
}

// Other keys and other modifiers are the field's usual editing, not a chooser; a field that
// does not browse keeps Ctrl+O for the toolkit.
TEST_F(EditBrowseTest, OnlyControlOInABrowsingFieldOpensTheChooser) {
  AnswerChooser([](GtkDialog* dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); });
  Press(GDK_KEY_o, GDK_CONTROL_MASK);  // the field does not browse yet
  edit_->EnableFileBrowsing(TFileChooserMode::kOpen, "Input file", kHint);
  Press(GDK_KEY_o, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_MOD1_MASK));
  Press(GDK_KEY_p, GDK_CONTROL_MASK);
  Press(GDK_KEY_o, static_cast<GdkModifierType>(0));
  // Stops here if a key opened a chooser: the one answer has gone to it.
  ASSERT_FALSE(seen_.opened);
  // The answer still waits, for this chooser.
  EXPECT_TRUE(Press(GDK_KEY_o, GDK_CONTROL_MASK));
  EXPECT_TRUE(seen_.opened);
}

}  // namespace
}  // namespace splitta::components

// SPDX-License-Identifier: GPL-3.0-or-later
// Drops onto a text field, delivered as GTK delivers them: a "drag-data-received" emission
// on the entry with the dropped selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/controls/edit.h"
#include "components/form.h"
#include "tests/support/gtk_events.h"

namespace splitta::components {
namespace {

struct SelectionDataFree {
  void operator()(GtkSelectionData* data) const noexcept { gtk_selection_data_free(data); }
};
using SelectionDataPtr = std::unique_ptr<GtkSelectionData, SelectionDataFree>;

class EditDropTest : public ::testing::Test {
 protected:
  EditDropTest() {
    auto edit = std::make_unique<TEdit>();
    edit_ = edit.get();
    form_.InsertControl(*edit_);
    edit_->SetBounds(8, 8, 300, 0);
    form_.AdoptControl(std::move(edit));
    gtk_widget_show_all(GTK_WIDGET(form_.Window()));
    testing::PumpPendingEvents();

    // No drag of a real source: a context that needs no window to be finished.
    context_.reset(GDK_DRAG_CONTEXT(g_object_new(GDK_TYPE_DRAG_CONTEXT, nullptr)));
    context_->protocol = GDK_DRAG_PROTO_NONE;
    context_->action = GDK_ACTION_COPY;

    // Runs after GtkEntry's own handler, when the emission gets that far: a URI list the
    // field took must not reach GtkEntry, which would refuse the same drop a second time.
    g_signal_connect_after(
        edit_->Widget(), "drag-data-received",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint,
                       gpointer count) noexcept { ++*static_cast<int*>(count); }),
        &reached_entry_handler_);
  }

  // The selection as the drag source hands it over.
  static SelectionDataPtr Selection(const char* target) {
    GtkSelectionData empty{};
    empty.selection = gdk_atom_intern_static_string("XdndSelection");
    empty.target = gdk_atom_intern(target, FALSE);
    empty.display = gdk_display_get_default();
    return SelectionDataPtr(gtk_selection_data_copy(&empty));
  }

  void Drop(GtkSelectionData* selection) {
    g_signal_emit_by_name(edit_->Widget(), "drag-data-received", context_.get(), 0, 0, selection,
                          0U, GDK_CURRENT_TIME);
    testing::PumpPendingEvents();
  }

  void DropUris(const char* const* uris) {
    const SelectionDataPtr selection = Selection("text/uri-list");
    ASSERT_TRUE(gtk_selection_data_set_uris(selection.get(), const_cast<gchar**>(uris)));
    Drop(selection.get());
  }

  TForm form_;
  TEdit* edit_ = nullptr;
  GObjectPtr<GdkDragContext> context_;
  int reached_entry_handler_ = 0;
};

TEST_F(EditDropTest, DroppedFileReplacesTheFieldWithItsPath) {
  edit_->SetText("/old/input.txt");
  const char* const uris[] = {"file:///tmp/my%20notes/%C3%A9t%C3%A9.txt", "file:///tmp/other.txt",
                              nullptr};
  DropUris(uris);
  EXPECT_EQ(edit_->Text(), "/tmp/my notes/\xC3\xA9t\xC3\xA9.txt");
  EXPECT_EQ(reached_entry_handler_, 0);
}

TEST_F(EditDropTest, DropOfNoLocalFileLeavesTheFieldAlone) {
  edit_->SetText("/kept.txt");
  for (const char* uri : {"https://example.org/a.txt", "file://fileserver/a.txt"}) {
    const char* const uris[] = {uri, nullptr};
    DropUris(uris);
    EXPECT_EQ(edit_->Text(), "/kept.txt") << uri;
  }
  // A URI list with no data at all is refused the same way.
  Drop(Selection("text/uri-list").get());
  EXPECT_EQ(edit_->Text(), "/kept.txt");
}

TEST_F(EditDropTest, DroppedTextIsInsertedAsTyped) {
  const SelectionDataPtr selection = Selection("UTF8_STRING");
  // Even text that looks like a URI stays as it is when it comes as text.
  ASSERT_TRUE(gtk_selection_data_set_text(selection.get(), "file:///tmp/a.txt", -1));
  Drop(selection.get());
  EXPECT_EQ(edit_->Text(), "file:///tmp/a.txt");
  EXPECT_EQ(reached_entry_handler_, 1);
}

TEST_F(EditDropTest, ReadOnlyFieldTakesNoFile) {
  edit_->SetText("/kept.txt");
  gtk_editable_set_editable(GTK_EDITABLE(edit_->Widget()), FALSE);
  const char* const uris[] = {"file:///tmp/a.txt", nullptr};
  DropUris(uris);
  EXPECT_EQ(edit_->Text(), "/kept.txt");
}

}  // namespace
}  // namespace splitta::components

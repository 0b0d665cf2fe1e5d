// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/application.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/gtk_events.h"
#include "tests/support/guarded_signal.h"
#include "tests/support/message_box_probe.h"

namespace splitta::components {
namespace {

using splitta::testing::ConnectGuarded;

struct WidgetDestroy {
  void operator()(GtkWidget* widget) const noexcept { gtk_widget_destroy(widget); }
};
using TToplevelPtr = std::unique_ptr<GtkWidget, WidgetDestroy>;

// An application object of its own for each test (it is the callback failure handler while it
// lives), a main window, and an error dialog that records what it is asked to show.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 1;
    std::array<char*, 2> args{program_name_.data(), nullptr};
    char** argv = args.data();
    app_.Initialize(argc, argv);
    app_.SetErrorDialog(
        [this](const std::string& message) { dialog_messages_.push_back(message); });
    g_signal_connect(window_.get(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) noexcept {
                       *static_cast<bool*>(data) = true;
                     }),
                     &window_destroyed_);
  }

  // Runs `action` once from the event loop, after Run has shown the window.
  void WhenRunning(std::function<void()> action) {
    running_action_ = std::move(action);
    g_idle_add(
        [](gpointer data) noexcept -> gboolean {
          GuardCallback([data] { static_cast<ApplicationTest*>(data)->running_action_(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // Emits "clicked" on a new button whose only handler is `handler`, connected as the
  // program's handlers are.
  static void ClickButtonWith(std::function<void()> handler) {
    const GObjectPtr<GtkWidget> button(GTK_WIDGET(g_object_ref_sink(gtk_button_new())));
    ConnectGuarded(button.get(), "clicked", std::move(handler));
    g_signal_emit_by_name(button.get(), "clicked");
    gtk_widget_destroy(button.get());
  }

  std::string program_name_ = "components_tests";
  TApplication app_;
  std::vector<std::string> dialog_messages_;
  bool window_destroyed_ = false;
  TToplevelPtr window_{gtk_window_new(GTK_WINDOW_TOPLEVEL)};
  std::function<void()> running_action_;
};

TEST_F(ApplicationTest, CloseRequestForMainWindowEndsRunAndKeepsTheWindow) {
  WhenRunning([this] {
    EXPECT_TRUE(gtk_widget_get_visible(window_.get()));
    splitta::testing::SendDelete(window_.get());
  });
  app_.Run(GTK_WINDOW(window_.get()));

  EXPECT_TRUE(app_.Terminated());
  EXPECT_FALSE(window_destroyed_);
  EXPECT_TRUE(gtk_widget_get_visible(window_.get()));
}

TEST_F(ApplicationTest, CloseRequestInsideARunningHandlerLetsTheHandlerFinish) {
  std::vector<std::string> steps;
  WhenRunning([&] {
    ClickButtonWith([&] {
      splitta::testing::SendDelete(window_.get());
      app_.ProcessMessages();
      steps.push_back(app_.Terminated() ? "asked to end" : "not asked");
      // The window is still there for the rest of the command.
      gtk_window_set_title(GTK_WINDOW(window_.get()), "finished");
      steps.push_back("handler finished");
    });
    steps.push_back("back in the loop");
  });
  app_.Run(GTK_WINDOW(window_.get()));

  EXPECT_EQ(steps,
            (std::vector<std::string>{"asked to end", "handler finished", "back in the loop"}));
  EXPECT_FALSE(window_destroyed_);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_.get())), "finished");
}

// ProcessMessages between the progress hook calls of a long run: what is queued here already
// is handled at once, work that the sources hold waits at most one poll interval, and the
// sources are not asked at every call.
class ProcessMessagesTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    gtk_widget_show(window_.get());
    splitta::testing::PumpPendingEvents();
    app_.ProcessMessages();  // from here on, the next poll is at least one interval away
  }

  static constexpr gint64 kInterval = TApplication::kEventSourcePollIntervalMicroseconds;
};

TEST_F(ProcessMessagesTest, EventQueuedInProcessIsHandledByTheVeryNextCall) {
  int deletes = 0;
  g_signal_connect(window_.get(), "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) noexcept -> gboolean {
                     ++*static_cast<int*>(count);
                     return TRUE;
                   }),
                   &deletes);
  splitta::testing::SendDelete(window_.get());
  app_.ProcessMessages();
  EXPECT_EQ(deletes, 1);
}

TEST_F(ProcessMessagesTest, WorkOfTheSourcesRunsOnceAnIntervalHasPassedEvenWhenCalledNonstop) {
  bool ran = false;
  g_idle_add(
      +[](gpointer flag) noexcept -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &ran);
  const gint64 end = g_get_monotonic_time() + 20 * kInterval;
  while (!ran && g_get_monotonic_time() < end) app_.ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST_F(ProcessMessagesTest, SourcesArePolledAtMostOncePerIntervalWhenNothingIsPending) {
  static int polls = 0;
  polls = 0;
  GMainContext* context = g_main_context_default();
  const GPollFunc system_poll = g_main_context_get_poll_func(context);
  static GPollFunc forward = nullptr;
  forward = system_poll;
  g_main_context_set_poll_func(
      context, +[](GPollFD* fds, guint count, gint timeout) {
        ++polls;
        return forward(fds, count, timeout);
      });
  const gint64 start = g_get_monotonic_time();
  for (int call = 0; call < 20000; ++call) app_.ProcessMessages();
  const gint64 elapsed = g_get_monotonic_time() - start;
  g_main_context_set_poll_func(context, system_poll);

  // One poll per pass when nothing is pending; room for a few stray events from the server.
  const gint64 passes = elapsed / kInterval + 1;
  EXPECT_LE(polls, 3 * passes) << "20000 calls in " << elapsed << " microseconds";
}

TEST_F(ApplicationTest, DestroyedMainWindowEndsRun) {
  WhenRunning([this] { window_.reset(); });
  app_.Run(GTK_WINDOW(window_.get()));
  EXPECT_TRUE(window_destroyed_);
  EXPECT_TRUE(app_.Terminated());
}

TEST_F(ApplicationTest, FailureInAHandlerIsReportedOnStdoutAndInTheDialogThenTheLoopGoesOn) {
  bool after_failure_ran = false;
  ::testing::internal::CaptureStdout();
  WhenRunning([&] {
    ClickButtonWith([] { throw std::runtime_error("File not found"); });
    // The failure ended only its own handler: the loop handles the next event.
    g_idle_add(
        [](gpointer data) noexcept -> gboolean {
          *static_cast<bool*>(data) = true;
          return G_SOURCE_REMOVE;
        },
        &after_failure_ran);
    g_idle_add(
        [](gpointer data) noexcept -> gboolean {
          static_cast<TApplication*>(data)->Terminate();
          return G_SOURCE_REMOVE;
        },
        &app_);
  });
  app_.Run(GTK_WINDOW(window_.get()));
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(dialog_messages_, std::vector<std::string>{"File not found"});
  EXPECT_TRUE(after_failure_ran);
  // A failure that kept no trace of where it was raised is traced where it was caught: the
  // back trace follows the line and names our functions that passed the failure on.
  const std::string line = "Unhandled failure: File not found (caught here; ";
  const auto begin = out.find(line);
  ASSERT_NE(begin, std::string::npos) << out;
  const std::string trace = out.substr(out.find('\n', begin) + 1);
  EXPECT_TRUE(trace.starts_with("#0 ")) << out;
  for (const char* function : {"splitta::components::HandleCallbackFailure(std::__exception_ptr::"
                               "exception_ptr)+0x",
                               "splitta::components::TApplication::Run(_GtkWindow*)+0x"}) {
    EXPECT_NE(trace.find(function), std::string::npos) << function << " in\n" << out;
  }
}

TEST_F(ApplicationTest, FailureAfterTerminateIsWrittenInsteadOfShown) {
  app_.Terminate();
  ::testing::internal::CaptureStdout();
  ClickButtonWith([] { throw std::runtime_error("Disk Full"); });
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_TRUE(dialog_messages_.empty());
  const auto first = out.find("Disk Full");
  ASSERT_NE(first, std::string::npos) << out;
  // Besides the diagnostic line, a text with the message says why nothing is shown.
  EXPECT_NE(out.find("Disk Full", first + 1), std::string::npos) << out;
}

TEST_F(ApplicationTest, FailureThatIsNoStdExceptionIsStillReported) {
  ::testing::internal::CaptureStdout();
  ClickButtonWith([] { throw 42; });
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(dialog_messages_, std::vector<std::string>{"unknown failure"});
}

TEST_F(ApplicationTest, FailureWhileTheErrorDialogIsOpenEndsTheProgramFinalized) {
  app_.AddFinalizer([] { std::fputs("finalized\n", stderr); });
  app_.SetErrorDialog([this](const std::string& message) {
    std::fprintf(stderr, "dialog for %s\n", message.c_str());
    // A handler that runs inside the dialog's own loop fails too.
    ClickButtonWith([] { throw std::runtime_error("second"); });
    std::fputs("dialog returned\n", stderr);
  });
  EXPECT_EXIT(ClickButtonWith([] { throw std::runtime_error("first"); }),
              ::testing::ExitedWithCode(0), "dialog for first\nfinalized\n$");
}

TEST_F(ApplicationTest, TerminateBeforeRunStillShowsTheWindowAndReturns) {
  app_.Terminate();
  app_.Run(GTK_WINDOW(window_.get()));
  EXPECT_TRUE(gtk_widget_get_visible(window_.get()));
}

TEST(ApplicationFinalizeTest, RunsFinalizersInReverseOrderOnce) {
  TApplication app;
  std::vector<std::string> released;
  app.AddFinalizer([&] { released.push_back("texts"); });
  app.AddFinalizer([&] { released.push_back("forms"); });
  app.Finalize();
  app.Finalize();
  EXPECT_EQ(released, (std::vector<std::string>{"forms", "texts"}));
}

TEST(ApplicationFinalizeTest, EndNowFinalizesAndExitsWithStatusZero) {
  TApplication app;
  app.AddFinalizer([] { std::fputs("released texts\n", stderr); });
  app.AddFinalizer([] { std::fputs("released forms\n", stderr); });
  EXPECT_EXIT(app.EndNow(), ::testing::ExitedWithCode(0), "released forms\nreleased texts\n$");
}

TEST(ApplicationFinalizeTest, EndNowExitsWithStatusZeroEvenWhenAFinalizerFails) {
  TApplication app;
  app.AddFinalizer([] { std::fputs("first registered\n", stderr); });
  app.AddFinalizer([] { throw std::runtime_error("cannot release"); });
  EXPECT_EXIT(app.EndNow(), ::testing::ExitedWithCode(0), "");
}

TEST(ApplicationIconsTest, SetIconsBecomesTheDefaultIconListInOrder) {
  std::vector<GObjectPtr<GdkPixbuf>> icons;
  for (int size : {48, 16})
    icons.emplace_back(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  GdkPixbuf* const first = icons[0].get();
  GdkPixbuf* const second = icons[1].get();
  TApplication app;
  app.SetIcons(std::move(icons));

  GList* list = gtk_window_get_default_icon_list();
  std::vector<GdkPixbuf*> got;
  for (GList* item = list; item != nullptr; item = item->next)
    got.push_back(static_cast<GdkPixbuf*>(item->data));
  g_list_free(list);
  EXPECT_EQ(got, (std::vector<GdkPixbuf*>{first, second}));
  gtk_window_set_default_icon_list(nullptr);
}

}  // namespace
}  // namespace splitta::components

// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/application.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "components/back_trace.h"
#include "diagnostics/raise_point.h"

namespace splitta::components {

namespace {
// A signal handler that is disconnected when the connection goes away, unless the instance
// has dropped it already (a destroyed widget drops all of its handlers).
class TSignalConnection {
 public:
  TSignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
      : instance_(instance), id_(g_signal_connect(instance, signal, callback, data)) {}
  ~TSignalConnection() {
    if (g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
  }
  TSignalConnection(const TSignalConnection&) = delete;
  TSignalConnection& operator=(const TSignalConnection&) = delete;

 private:
  gpointer instance_;
  gulong id_;
};

gboolean OnMainWindowDelete(GtkWidget* /*window*/, GdkEvent* /*event*/, gpointer data) noexcept {
  GuardCallback([data] { static_cast<TApplication*>(data)->Terminate(); });
  // The window stays as it is: a handler that is still running may use it.
  return TRUE;
}

void OnMainWindowDestroy(GtkWidget* /*window*/, gpointer data) noexcept {
  GuardCallback([data] { static_cast<TApplication*>(data)->Terminate(); });
}

std::string FailureMessage(const std::exception_ptr& failure) {
  if (!failure) return "unknown failure";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
}

// Where a failure was raised, when it kept that.
const diagnostics::TRaisePoint* RaisePointOf(const std::exception_ptr& failure) {
  if (!failure) return nullptr;
  try {
    std::rethrow_exception(failure);
  } catch (const diagnostics::TRaisePoint& raise_point) {
    // The object lives on in `failure`, which the caller holds.
    return &raise_point;
  } catch (...) {
    return nullptr;
  }
}

// The diagnostic of a failure: one line with its message and the function that raised it,
// then the calls that led there; for a failure that kept none, the calls that led to the
// place where it was caught.
std::string Diagnostic(const std::exception_ptr& failure, const std::string& message) {
  const diagnostics::TRaisePoint* raise_point = RaisePointOf(failure);
  if (raise_point == nullptr) {
    return "Unhandled failure: " + message + " (caught here; where it was raised is not known)\n" +
           BackTrace();
  }
  const diagnostics::TSourcePlace& where = raise_point->RaisedIn();
  return "Unhandled failure: " + message + ", raised in " + where.function + " at " + where.file +
         ":" + std::to_string(where.line) + "\n" + DescribeFrames(raise_point->Frames());
}

// Whether an event waits in GDK's queue already (put there by gdk_event_put, for one). Asks
// no one: the display connection is not read.
bool QueuedEventWaiting() {
  GdkEvent* event = gdk_event_peek();
  if (event == nullptr) return false;
  gdk_event_free(event);
  return true;
}

void WriteText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void WriteLine(const std::string& line) { WriteText(line + "\n"); }

}  // namespace

TApplication::~TApplication() {
  if (handler_installed_) SetCallbackFailureHandler(std::move(previous_handler_));
}

void TApplication::TakeToolkitOptions(int& argc, char**& argv) {
  // The toolkit refuses to be told about the locale once it has read its options, and a
  // toolkit started already (by a test program) has read them.
  static bool taken = false;
  if (taken || gdk_display_get_default() != nullptr) return;
  gtk_disable_setlocale();
  gtk_parse_args(&argc, &argv);
  taken = true;
}

void TApplication::Initialize(int& argc, char**& argv) {
  TakeToolkitOptions(argc, argv);
  gtk_init(&argc, &argv);
  if (!handler_installed_) {
    previous_handler_ = SetCallbackFailureHandler(
        [this](std::exception_ptr failure) { HandleException(std::move(failure)); });
    handler_installed_ = true;
  }
}

void TApplication::SetIcons(std::vector<GObjectPtr<GdkPixbuf>> icons) {
  GList* list = nullptr;
  for (auto icon = icons.rbegin(); icon != icons.rend(); ++icon)
    list = g_list_prepend(list, icon->get());
  const GListPtr owned_list(list);
  gtk_window_set_default_icon_list(owned_list.get());
  icons_ = std::move(icons);
}

void TApplication::SetErrorDialog(TErrorDialog dialog) { error_dialog_ = std::move(dialog); }

void TApplication::Run(GtkWindow* main_window) {
  // Our own reference keeps the object valid for the disconnections below even if the window
  // is destroyed while the loop runs.
  const GObjectPtr<GtkWindow> window(GTK_WINDOW(g_object_ref(main_window)));
  const TSignalConnection on_delete(main_window, "delete-event", G_CALLBACK(OnMainWindowDelete),
                                    this);
  const TSignalConnection on_destroy(main_window, "destroy", G_CALLBACK(OnMainWindowDestroy), this);
  gtk_widget_show(GTK_WIDGET(main_window));
  // The request to end is looked at only between two events.
  while (!terminated_) gtk_main_iteration_do(TRUE);
}

void TApplication::Terminate() noexcept { terminated_ = true; }

void TApplication::ProcessMessages() {
  // Asking the sources costs a read on the display connection and a poll of every descriptor:
  // some microseconds, more than the thousand characters between two progress hook calls
  // take. An event that arrives in the meantime waits at most one interval, as if it had
  // arrived that much later; one that is queued here already does not wait.
  const gint64 now = g_get_monotonic_time();
  if (now - last_event_source_poll_ < kEventSourcePollIntervalMicroseconds &&
      !QueuedEventWaiting()) {
    return;
  }
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  last_event_source_poll_ = g_get_monotonic_time();
}

void TApplication::AddFinalizer(std::function<void()> finalizer) {
  finalizers_.push_back(std::move(finalizer));
}

void TApplication::Finalize() {
  while (!finalizers_.empty()) {
    const std::function<void()> finalizer = std::move(finalizers_.back());
    finalizers_.pop_back();
    finalizer();
  }
}

void TApplication::EndNow() noexcept {
  try {
    Finalize();
  } catch (...) {
    // The program ends with status 0 whatever finalisation does.
    WriteLine("Finalisation failed while the program was ending: " +
              FailureMessage(std::current_exception()));
  }
  std::fflush(stdout);
  std::exit(0);
}

void TApplication::HandleException(std::exception_ptr failure) {
  // A failure from inside the error dialog's own loop: one dialog at a time, so the program
  // ends rather than stacking a second one.
  if (error_dialog_open_) EndNow();

  const std::string message = FailureMessage(failure);
  WriteText(Diagnostic(failure, message));
  if (terminated_) {
    WriteLine("The program is ending, so the failure is not shown: " + message);
    return;
  }
  if (!error_dialog_) return;

  struct TDialogOpen {
    bool& open_;
    explicit TDialogOpen(bool& open) : open_(open) { open_ = true; }
    ~TDialogOpen() { open_ = false; }
    TDialogOpen(const TDialogOpen&) = delete;
    TDialogOpen& operator=(const TDialogOpen&) = delete;
  } dialog_open(error_dialog_open_);
  error_dialog_(message);
}

TApplication& Application() {
  // Never destroyed: finalisation is explicit, and callbacks may still reach the object while
  // static objects are being destroyed at exit.
  static auto* application = new TApplication;
  return *application;
}

}  // namespace splitta::components

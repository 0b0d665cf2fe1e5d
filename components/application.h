// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "components/callback_guard.h"
#include "components/glib_ptr.h"

// The application object: starts the toolkit, runs the event loop of the main window, reports
// every failure that ends a handler, and ends the program.
namespace splitta::components {

class TApplication {
 public:
  using TErrorDialog = std::function<void(const std::string& message)>;

  TApplication() = default;
  // Gives the callback failure handler back to the one that was installed before Initialize.
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Takes the toolkit's own options (--display, --sync, ...) from the command line without
  // opening the display, so that the program can read the rest first. Initialize does it too.
  static void TakeToolkitOptions(int& argc, char**& argv);

  // Starts the toolkit with the command line (the toolkit removes the options it knows) and
  // makes this object the handler of failures in GTK callbacks. The toolkit keeps the locale
  // that the program has chosen (conversion::UseUserLocale) instead of setting its own.
  void Initialize(int& argc, char**& argv);

  // Makes `icons` the default icon list of every window that has no icon of its own.
  void SetIcons(std::vector<GObjectPtr<GdkPixbuf>> icons);

  // The dialog that reports a failure; when it returns, the event loop goes on. Without one,
  // failures are only written to standard output.
  void SetErrorDialog(TErrorDialog dialog);

  // Shows `main_window` and handles events until the program is asked to end. A close request
  // for the main window asks for that at once; the window itself is left alive, since a
  // handler that is still running may use it.
  void Run(GtkWindow* main_window);

  // Asks the program to end: the event loop stops once control returns to it, never inside a
  // handler that is running.
  void Terminate() noexcept;
  bool Terminated() const noexcept { return terminated_; }

  // Handles every pending event without waiting for new ones. Events already queued in this
  // process are handled at every call; the display and the other event sources are asked at
  // most once per kEventSourcePollInterval, since asking costs system calls and a long
  // conversion calls this hundreds of thousands of times.
  void ProcessMessages();
  static constexpr gint64 kEventSourcePollIntervalMicroseconds = 1000;

  // Finalizers run in reverse order of registration, once, from Finalize or EndNow.
  void AddFinalizer(std::function<void()> finalizer);
  void Finalize();

  // Finalizes and exits the process with status 0 at once.
  [[noreturn]] void EndNow() noexcept;

  // Reports a failure that ended a handler: a diagnostic line and a back trace on standard
  // output, then the error dialog unless the program is ending already. A failure while the
  // error dialog is open ends the program at once.
  void HandleException(std::exception_ptr failure);

 private:
  bool handler_installed_ = false;
  TCallbackFailureHandler previous_handler_;
  TErrorDialog error_dialog_;
  bool error_dialog_open_ = false;
  bool terminated_ = false;
  gint64 last_event_source_poll_ = G_MININT64 / 2;  // monotonic microseconds
  std::vector<GObjectPtr<GdkPixbuf>> icons_;
  std::vector<std::function<void()>> finalizers_;
};

// The one application object of the program.
TApplication& Application();

}  // namespace splitta::components

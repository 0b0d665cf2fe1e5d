// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the command line, start-up, the event loop, and the end with exit status 0.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "components/application.h"
#include "components/icon_group.h"
#include "conversion/elapsed_time.h"
#include "conversion/kernel.h"
#include "conversion/user_locale.h"
#include "resources/embedded_resources.h"
#include "ui/command_line.h"
#include "ui/form1.h"
#include "ui/form1_design.h"
#include "ui/message_boxes.h"

namespace {

using namespace splitta;

std::vector<components::GObjectPtr<GdkPixbuf>> ApplicationIcons() {
  const components::GBytesPtr icon = components::LookupResource("MAINICON");
  gsize size = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(icon.get(), &size));
  return components::LoadIconGroup(std::span<const guint8>(data, size));
}

// Prints on standard output and makes sure it arrived, the final flush included.
int PrintToStandardOutput(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "splitta: cannot write standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A kernel asked for that cannot run is refused before anything else happens.
  std::string kernel_problem;
  if (conversion::KernelFromEnvironment(kernel_problem) == nullptr) {
    std::fprintf(stderr, "splitta: %s\n", kernel_problem.c_str());
    return 2;
  }
  conversion::UseUserLocale();
  // The toolkit's options go first; what is left is ours. Neither opens the display, so help,
  // version and mistakes are answered without one.
  components::TApplication::TakeToolkitOptions(argc, argv);
  const ui::TWindowCommandLine command_line = ui::ParseWindowCommandLine(argc, argv);
  if (std::holds_alternative<ui::TShowHelp>(command_line)) {
    return PrintToStandardOutput(ui::WindowUsageText());
  }
  if (std::holds_alternative<ui::TShowVersion>(command_line)) {
    return PrintToStandardOutput(ui::WindowVersionText(conversion::ActiveKernel().name));
  }
  if (const auto* error = std::get_if<ui::TCommandLineError>(&command_line)) {
    std::fprintf(stderr, "splitta: %s\nTry 'splitta --help'.\n", error->message.c_str());
    return 2;
  }
  const ui::TOpenWindow& open = std::get<ui::TOpenWindow>(command_line);

  // A write past a file size limit then fails with "Disk Full" instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  components::TApplication& application = components::Application();
  std::unique_ptr<ui::TForm1> form;
  try {
    conversion::InitialiseZoneOffset();
    application.Initialize(argc, argv);
    application.SetErrorDialog(ui::ShowErrorDialog);
    application.SetIcons(ApplicationIcons());
    // Finalisers run in reverse order: the texts are released first, then the window.
    application.AddFinalizer([&form] { form.reset(); });
    application.AddFinalizer([] {
      ui::SourceText = std::string();
      ui::ResultText = std::string();
    });
    form = std::make_unique<ui::TForm1>(ui::Form1DesignText());
    if (open.input_file) form->Edit1->SetText(*open.input_file);
  } catch (const std::exception& failure) {
    // Nothing can be shown yet: say why on standard error.
    std::fprintf(stderr, "splitta: cannot start: %s\n", failure.what());
    return 1;
  }
  application.Run(form->Window());
  application.Finalize();
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-bench-window IN OUT [RUNS]: how much the window adds to a conversion.
//
// Times, RUNS times each (default 5) and alternately, the engine path alone (read the joined
// text, split it with LF breaks and a hook that does nothing, write the result) and the convert
// command of the real window (Button1Click with its progress hook, which advances the bar and
// handles pending events every 1000 characters), both converting IN to OUT. The window's
// "Done!" box is answered as soon as it shows. Prints every run, the medians and their ratio.
// Starts its own X server when no display is set.
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/elapsed_time.h"
#include "conversion/line_end_style.h"
#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "tests/support/gtk_events.h"
#include "tests/support/virtual_display.h"
#include "ui/form1.h"
#include "ui/form1_design.h"

namespace {

namespace conversion = splitta::conversion;
namespace ui = splitta::ui;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system time of this process so far. On a shared machine the wall clock also counts
// the time other processes hold the cores; this does not (the X server's drawing is left out).
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall-clock and processor seconds of one run.
struct TTimes {
  double wall = 0;
  double cpu = 0;
};

class TStopwatch {
 public:
  TTimes Read() const { return {SecondsSince(wall_start_), CpuSeconds() - cpu_start_}; }

 private:
  Clock::time_point wall_start_ = Clock::now();
  double cpu_start_ = CpuSeconds();
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

TTimes TimeEnginePath(const std::string& input_path, const std::string& output_path) {
  const TStopwatch stopwatch;
  const std::string source_text = conversion::ReadJoinedText(input_path);
  const std::string result_text =
      conversion::SplitAtDots(source_text, conversion::TLineEndStyle::lesLinux, [] {});
  conversion::WriteResultText(output_path, result_text);
  return stopwatch.Read();
}

struct TWindowRun {
  TTimes total;           // the whole click, the "Done!" box included
  double until_done = 0;  // wall-clock seconds until the box was seen
  std::size_t hook_calls = 0;
};

TWindowRun TimeWindow(ui::TForm1& form) {
  TWindowRun run;
  std::optional<Clock::time_point> box_seen;
  bool answered = false;
  splitta::testing::AnswerNextDialog([&](GtkDialog* dialog) {
    box_seen = Clock::now();
    answered = splitta::testing::MessageDialogText(dialog) == "Done!";
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
  });
  form.AfterProgressHook = [&run] { ++run.hook_calls; };
  const Clock::time_point start = Clock::now();
  const TStopwatch stopwatch;
  form.Button1Click(form.Button1);
  run.total = stopwatch.Read();
  form.AfterProgressHook = nullptr;
  if (!answered || !box_seen) throw std::runtime_error("the window did not say \"Done!\"");
  run.until_done = std::chrono::duration<double>(*box_seen - start).count();
  return run;
}

int Run(const std::string& input_path, const std::string& output_path, int runs) {
  const splitta::testing::VirtualDisplay display;
  int argc = 0;
  char** argv = nullptr;
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "splitta-bench-window: cannot open display %s\n", display.Name().c_str());
    return 1;
  }
  conversion::InitialiseZoneOffset();
  ui::TForm1 form(ui::Form1DesignText());
  gtk_widget_show(GTK_WIDGET(form.Window()));
  splitta::testing::PumpPendingEvents();
  form.Edit1->SetText(input_path);
  form.Edit2->SetText(output_path);
  gtk_button_clicked(GTK_BUTTON(form.RadioButton1->Widget()));  // LF, as the engine path

  // One untimed run of each warms the page cache and the allocator.
  TimeEnginePath(input_path, output_path);
  TimeWindow(form);

  std::vector<double> engine_wall;
  std::vector<double> engine_cpu;
  std::vector<double> window_wall;
  std::vector<double> window_cpu;
  std::vector<double> until_done;
  for (int k = 0; k < runs; ++k) {
    const TTimes engine = TimeEnginePath(input_path, output_path);
    const TWindowRun click = TimeWindow(form);
    engine_wall.push_back(engine.wall);
    engine_cpu.push_back(engine.cpu);
    window_wall.push_back(click.total.wall);
    window_cpu.push_back(click.total.cpu);
    until_done.push_back(click.until_done);
    std::printf(
        "run %d: engine %.3f s (cpu %.3f s), window %.3f s (cpu %.3f s, \"Done!\" after %.3f s, "
        "%zu hook calls)\n",
        k + 1, engine.wall, engine.cpu, click.total.wall, click.total.cpu, click.until_done,
        click.hook_calls);
    std::fflush(stdout);
  }
  std::printf("median engine path: %.3f s (cpu %.3f s)\n", Median(engine_wall), Median(engine_cpu));
  std::printf("median Button1Click: %.3f s (cpu %.3f s; until \"Done!\" shows: %.3f s)\n",
              Median(window_wall), Median(window_cpu), Median(until_done));
  std::printf("ratio window / engine: %.3f (cpu %.3f)\n", Median(window_wall) / Median(engine_wall),
              Median(window_cpu) / Median(engine_cpu));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  if (argc == 4) {
    const std::string_view text = argv[3];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), runs);
    if (error != std::errc() || end != text.data() + text.size() || runs < 1) argc = 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: splitta-bench-window IN OUT [RUNS]\n");
    return 1;
  }
  try {
    return Run(argv[1], argv[2], runs);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "splitta-bench-window: %s\n", failure.what());
    return 1;
  }
}

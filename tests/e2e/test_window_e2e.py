# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end tests: the real splitta executable, driven through its window."""
import configparser
import os
import re
import subprocess
import tempfile
import unittest

import pyatspi

from splitta_window import SplittaWindow, wait_for, _walk

EXECUTABLE = os.environ["SPLITTA_EXECUTABLE"]
ARTEFACTS = os.environ["SPLITTA_ARTEFACTS"]

DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                             "resources", "io.github.splitta.desktop")

BREAKS = {"Linux": b"\n", "Windows": b"\r\n", "MacOS": b"\r"}


def expected_output(data, line_break):
    """What the conversion must write, written from the rules, byte by byte."""
    joined = data.replace(b"\r", b"").replace(b"\n", b"")
    out = bytearray()
    for index, byte in enumerate(joined):
        if byte == ord("$") and index > 0 and joined[index - 1] != ord("$"):
            out += line_break
        out.append(byte)
        if byte == ord("."):
            out += line_break
    return bytes(out) + b"\n"


SAMPLE = ("Prices rose. The café sold 3.5 kg for $12.50 today.\r\n"
          "Costs: $$40 and $7$8.\r\nÜber naïve — done.\r\n$start").encode()

DESCRIPTION_LINES = [
    "splitta", "", "licence: gpl", "",
    "This is auxiliary tool for anytext file",
    "Purpose is to make new text file based on existing",
    "After every . (dot) it makes new line",
    "OS determines line endings format",
]


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.window = SplittaWindow(EXECUTABLE, cwd=self.dir)
        self.addCleanup(self.window.kill)

    def path(self, name):
        return os.path.join(self.dir, name)

    def convert(self, source, target, style="Linux"):
        w = self.window
        w.type_into(w.control("text", index=0), source)
        w.type_into(w.control("text", index=1), target)
        w.click(w.control("radio button", style))
        wait_for(lambda: w.control("radio button", style).getState().contains(
            pyatspi.STATE_CHECKED), 30, f"{style} selected")
        w.click(w.control("push button", "convert"))
        return w.wait_dialog(timeout=120)

    def close_and_expect_exit_0(self):
        self.assertEqual(self.window.close_and_wait_exit(), 0)


class ConvertTest(WindowTest):
    def test_each_style_gives_the_exact_bytes(self):
        with open(self.path("in.txt"), "wb") as f:
            f.write(SAMPLE)
        for style, line_break in BREAKS.items():
            with self.subTest(style=style):
                target = self.path(f"out-{style}.txt")
                box = self.convert(self.path("in.txt"), target, style)
                self.assertEqual(SplittaWindow.dialog_text(box), "Done!")
                self.window.answer(box, "OK")
                wait_for(lambda: not self.window.dialogs(), 30, "the box to close")
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), expected_output(SAMPLE, line_break))
        self.close_and_expect_exit_0()

    def test_missing_input_then_ok_leaves_the_window_usable(self):
        box = self.convert(self.path("missing.txt"), self.path("out.txt"))
        self.assertEqual(
            SplittaWindow.dialog_text(box),
            "File not found.\n\nPress OK to ignore and risk data corruption.\n"
            "Press Cancel to kill the program.")
        self.assertEqual(sorted(b.name for b in SplittaWindow.buttons(box)), ["Cancel", "OK"])
        self.window.answer(box, "OK")
        wait_for(lambda: not self.window.dialogs(), 30, "the error dialog to close")
        self.assertFalse(os.path.exists(self.path("out.txt")))

        with open(self.path("in.txt"), "wb") as f:
            f.write(b"a.b")
        box = self.convert(self.path("in.txt"), self.path("out.txt"))
        self.assertEqual(SplittaWindow.dialog_text(box), "Done!")
        self.window.answer(box, "OK")
        with open(self.path("out.txt"), "rb") as f:
            self.assertEqual(f.read(), b"a.\nb\n")
        self.close_and_expect_exit_0()

    def test_cancel_in_the_error_dialog_ends_the_program_with_status_0(self):
        box = self.convert(self.path("missing.txt"), self.path("out.txt"))
        self.assertEqual(box.getRoleName(), "alert")
        self.window.answer(box, "Cancel")
        self.assertEqual(self.window.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path("out.txt")))
        printed = self.window.printed()
        # The diagnostic line names the function that raised the failure.
        self.assertRegex(printed, re.compile(
            r"^Unhandled failure: File not found, raised in ReadJoinedText "
            r"at \S+/text_file\.cpp:\d+$",
            re.MULTILINE))
        # The back trace is that of the place where it was raised: the program's own functions,
        # demangled, with their source lines, one frame a line, from the read through the
        # convert command to the click handler that the failure ended.
        for function in (r"splitta::conversion::ReadJoinedText(\[abi:cxx11\])?\(",
                         r"splitta::ui::TForm1::Button1Click\(",
                         r"splitta::components::TButton::OnClicked\(_GtkButton\*, void\*\)"):
            self.assertRegex(printed, re.compile(
                r"^#\d+ " + function + r".*\+0x[0-9a-f]+ at \S+\.(cpp|h):\d+ in /\S+/splitta$",
                re.MULTILINE))

    def test_escape_in_the_error_dialog_ends_the_program_with_status_0(self):
        box = self.convert(self.path("missing.txt"), self.path("out.txt"))
        self.window.click(box)  # the pointer over the box, so the key reaches it
        self.window.press("Escape")
        self.assertEqual(self.window.wait_exit(), 0)

    def test_a_file_of_a_few_megabytes_fills_the_bar_and_shows_the_run_time(self):
        sentence = "The quick brown fox paid $5. Jumps over the lazy dog again.\r\n"
        data = (sentence * (4 * 1024 * 1024 // len(sentence))).encode()
        with open(self.path("big.txt"), "wb") as f:
            f.write(data)
        box = self.convert(self.path("big.txt"), self.path("big-out.txt"))
        self.window.answer(box, "OK")
        wait_for(lambda: not self.window.dialogs(), 30, "the box to close")
        bar = self.window.control("progress bar").queryValue()
        self.assertEqual(bar.currentValue, bar.maximumValue)
        run_time = [a for a in (self.window.control("label", index=i) for i in range(3))
                    if re.fullmatch(r"(\d+h )?(\d+m )?-?\d+s", a.name)]
        self.assertEqual(len(run_time), 1, "the run-time label is shown")
        with open(self.path("big-out.txt"), "rb") as f:
            self.assertEqual(f.read(), expected_output(data, b"\n"))
        self.window.screenshot(os.path.join(ARTEFACTS, "window-after-run.png"))
        self.close_and_expect_exit_0()


def focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


class KeyboardTest(WindowTest):
    def test_a_conversion_from_start_to_done_without_the_mouse(self):
        w = self.window
        with open(self.path("in.txt"), "wb") as f:
            f.write(SAMPLE)
        source, target = w.control("text", index=0), w.control("text", index=1)
        w.focus_window()
        wait_for(lambda: focused(source), 30, "the input field to have the focus at start")

        w.type_text(self.path("in.txt"))
        w.press("Return")
        wait_for(lambda: focused(target), 30, "Enter to move on to the output field")
        self.assertEqual(source.queryText().getText(0, -1), self.path("in.txt"))
        self.assertEqual(w.dialogs(), [], "Enter in the input field converts nothing")
        self.assertEqual(os.listdir(self.dir), ["in.txt"])

        w.type_text(self.path("by-keys.txt"))
        w.press("Return")
        box = w.wait_dialog(timeout=120)
        self.assertEqual(box.getRoleName(), "alert")
        self.assertEqual(SplittaWindow.dialog_text(box), "Done!")
        w.press("Return")  # OK has the focus in the box
        wait_for(lambda: not w.dialogs(), 30, "Enter to close the box")
        with open(self.path("by-keys.txt"), "rb") as f:
            by_keys = f.read()
        self.assertEqual(by_keys, expected_output(SAMPLE, b"\n"))
        run_time = [a for a in _walk(w.frame)
                    if a.getRoleName() == "label" and
                    a.description == "Run time of the last conversion"]
        self.assertEqual(len(run_time), 1)
        self.assertRegex(run_time[0].name, r"^\d+s$")
        self.assertTrue(run_time[0].getState().contains(pyatspi.STATE_SHOWING))

        # The same conversion by a click on convert gives the same bytes and the same box.
        box = self.convert(self.path("in.txt"), self.path("by-click.txt"))
        self.assertEqual(SplittaWindow.dialog_text(box), "Done!")
        w.answer(box, "OK")
        wait_for(lambda: not w.dialogs(), 30, "the box to close")
        with open(self.path("by-click.txt"), "rb") as f:
            self.assertEqual(f.read(), by_keys)
        self.close_and_expect_exit_0()


class StartWithAFileTest(unittest.TestCase):
    """"Open With" from a file manager, and choosing the output in the file chooser, by keys."""

    def test_opened_with_a_file_then_chosen_output_converts_by_keyboard(self):
        work = tempfile.mkdtemp()
        source = os.path.join(work, "my notes.txt")
        target = os.path.join(work, "split notes.txt")
        with open(source, "wb") as f:
            f.write(SAMPLE)
        # GTK 2's file chooser and the accessibility bridge lose a few strings of their own
        # (a copy of each tooltip the bridge reads, the path of the chooser's settings), down
        # stacks of libraries without frame pointers that no suppression can name. A sanitized
        # build checks this program for leaks without them; the in-process tests of the field
        # check our side of the chooser for leaks.
        no_leak_check = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
        w = SplittaWindow(EXECUTABLE, cwd=work, arguments=[source], environment=no_leak_check)
        self.addCleanup(w.kill)

        # The file in "Input file", everything else as designed.
        source_field, target_field = w.control("text", index=0), w.control("text", index=1)
        text_of = lambda field: field.queryText().getText(0, -1)  # noqa: E731
        self.assertEqual(text_of(source_field), source)
        self.assertEqual(text_of(target_field), "")
        self.assertTrue(w.control("radio button", "Linux").getState().contains(
            pyatspi.STATE_CHECKED))
        # The desktop's launcher finds the window by its class.
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(DESKTOP_ENTRY)
        self.assertEqual(w.window_class()[1], entry["Desktop Entry"]["StartupWMClass"])
        for field in (source_field, target_field):
            self.assertIn("Ctrl+O chooses it in a file chooser", field.description)

        # Ctrl+O, then Escape: the chooser goes, and the field keeps its path.
        w.focus_window()
        wait_for(lambda: focused(source_field), 30, "the input field to have the focus")
        w.press("ctrl+o")
        chooser = w.wait_dialog()
        self.assertEqual(chooser.name, "Input file")
        w.focus_window("Input file")
        w.press("Escape")
        wait_for(lambda: not w.dialogs(), 30, "Escape to close the chooser")
        self.assertEqual(text_of(source_field), source)

        # Ctrl+O in the output field, a path typed into the chooser and Enter fill the field.
        w.focus_window()
        wait_for(lambda: focused(source_field), 30, "the focus back in the input field")
        w.press("Return")
        wait_for(lambda: focused(target_field), 30, "Enter to move on to the output field")
        w.press("ctrl+o")
        chooser = w.wait_dialog()
        self.assertEqual(chooser.name, "Output file")
        w.focus_window("Output file")
        w.type_text(target)
        w.press("Return")
        wait_for(lambda: not w.dialogs(), 30, "Enter to close the chooser")
        wait_for(lambda: text_of(target_field) == target, 30, "the chosen path in the field")
        self.assertEqual(sorted(os.listdir(work)), ["my notes.txt"], "choosing wrote nothing")

        # Enter converts, to the reference bytes.
        w.focus_window()
        wait_for(lambda: focused(target_field), 30, "the focus back in the output field")
        w.press("Return")
        box = w.wait_dialog(timeout=120)
        self.assertEqual(SplittaWindow.dialog_text(box), "Done!")
        w.press("Return")
        wait_for(lambda: not w.dialogs(), 30, "Enter to close the box")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), expected_output(SAMPLE, b"\n"))
        self.assertEqual(w.close_and_wait_exit(), 0, w.printed())


class CommandLineTest(unittest.TestCase):
    """What the window program answers without opening a window, so without a display."""

    def run_without_display(self, *arguments):
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return subprocess.run([EXECUTABLE, *arguments], env=env, capture_output=True,
                              text=True, timeout=60)

    def test_help_and_version_print_to_standard_output_and_exit_0(self):
        for arguments, pattern in (
                (["--version"], r"splitta \d+\.\d+\.\d+\nkernel: \w+\nCopyright "),
                (["--help"], r"Usage: splitta \[FILE\]\n"),
                # Help wins wherever it stands, and the toolkit's options are no mistakes.
                (["--display=:99", "notes.txt", "--help"], r"Usage: splitta \[FILE\]\n")):
            with self.subTest(arguments=arguments):
                run = self.run_without_display(*arguments)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertRegex(run.stdout, "^" + pattern)
                self.assertEqual(run.stderr, "")

    def test_mistakes_are_told_on_standard_error_with_status_2(self):
        for arguments, message in (
                (["--bogus"], "unrecognized option '--bogus'"),
                (["a.txt", "b.txt"], "only one file can be opened, not also 'b.txt'")):
            with self.subTest(arguments=arguments):
                run = self.run_without_display(*arguments)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, "")
                self.assertEqual(run.stderr, f"splitta: {message}\nTry 'splitta --help'.\n")


class ScreenReaderTest(WindowTest):
    def test_every_control_says_what_it_is(self):
        w = self.window
        about = w.control("push button", "About splitta")
        self.assertEqual(about.queryText().getText(0, -1), "?", "the caption stays")
        w.control("progress bar", "Conversion progress")
        w.control("push button", "convert")
        self.assertEqual(w.control("text", index=0).name, "Input file")
        self.assertEqual(w.control("text", index=1).name, "Output file")
        self.assertEqual([a.name for a in _walk(w.frame) if a.getRoleName() == "radio button"],
                         ["Linux", "Windows", "MacOS"])
        # Hidden until a conversion has run, and then read as its text with this description.
        run_time = [a for a in _walk(w.frame) if a.getRoleName() == "label" and
                    a.description == "Run time of the last conversion"]
        self.assertEqual(len(run_time), 1)
        self.assertFalse(run_time[0].getState().contains(pyatspi.STATE_SHOWING))
        unnamed = [a.getRoleName() for a in _walk(w.frame)
                   if a.getRoleName() in ("push button", "text", "progress bar", "radio button")
                   and not a.name]
        self.assertEqual(unnamed, [])
        self.close_and_expect_exit_0()


class AboutTest(WindowTest):
    def test_question_mark_shows_the_description_and_changes_nothing(self):
        w = self.window
        w.type_into(w.control("text", index=0), "/some/input")
        w.click(w.control("radio button", "MacOS"))
        w.click(w.control("push button", "About splitta"))
        box = w.wait_dialog()
        self.assertEqual(box.getRoleName(), "alert")
        self.assertEqual(SplittaWindow.dialog_text(box), "\n".join(DESCRIPTION_LINES))
        self.assertEqual([b.name for b in SplittaWindow.buttons(box)], ["OK"])
        w.answer(box, "OK")
        wait_for(lambda: not w.dialogs(), 30, "the box to close")
        self.assertEqual(w.control("text", index=0).queryText().getText(0, -1), "/some/input")
        self.assertEqual(w.control("text", index=1).queryText().getText(0, -1), "")
        self.assertTrue(w.control("radio button", "MacOS").getState().contains(
            pyatspi.STATE_CHECKED))
        self.assertEqual(os.listdir(self.dir), [])
        self.close_and_expect_exit_0()


if __name__ == "__main__":
    unittest.main()

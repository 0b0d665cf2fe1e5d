"""End-to-end tests: the real splitta executable, driven through its window."""
import os
import re
import tempfile
import unittest

import pyatspi

from splitta_window import SplittaWindow, wait_for

EXECUTABLE = os.environ["SPLITTA_EXECUTABLE"]
ARTEFACTS = os.environ["SPLITTA_ARTEFACTS"]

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
        self.window.close_window()
        self.assertEqual(self.window.wait_exit(), 0)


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
        self.window.answer(box, "Cancel")
        self.assertEqual(self.window.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path("out.txt")))
        self.assertIn("File not found", self.window.printed(), "the diagnostic line")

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


class AboutTest(WindowTest):
    def test_question_mark_shows_the_description_and_changes_nothing(self):
        w = self.window
        w.type_into(w.control("text", index=0), "/some/input")
        w.click(w.control("radio button", "MacOS"))
        w.click(w.control("push button", "?"))
        box = w.wait_dialog()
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

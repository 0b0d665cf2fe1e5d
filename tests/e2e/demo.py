# SPDX-License-Identifier: GPL-3.0-or-later
"""Shows splitta at work without a screen: opens the window on the current (virtual) display,
converts the bundled sample file through the window as a user would, saves a screenshot of the
result and prints where the output and the screenshot are."""
import os
import shutil
import sys

from splitta_window import SplittaWindow, wait_for


# The names typed into the window, relative to the folder it runs in, so that the screenshot
# shows neutral paths rather than the machine's own.
INPUT_NAME = "notes.txt"
OUTPUT_NAME = "notes-split.txt"


def main(executable, sample, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    shutil.copyfile(sample, os.path.join(out_dir, INPUT_NAME))
    output = os.path.join(out_dir, OUTPUT_NAME)
    screenshot = os.path.join(out_dir, "splitta-window.png")
    if os.path.exists(output):
        os.remove(output)
    window = SplittaWindow(executable, cwd=out_dir)
    try:
        window.type_into(window.control("text", index=0), INPUT_NAME)
        window.type_into(window.control("text", index=1), OUTPUT_NAME)
        window.click(window.control("radio button", "Linux"))
        window.click(window.control("push button", "convert"))
        box = window.wait_dialog(timeout=120)
        print("message box:", SplittaWindow.dialog_text(box))
        window.answer(box, "OK")
        wait_for(lambda: not window.dialogs(), 30, "the box to close")
        window.screenshot(screenshot)
        status = window.close_and_wait_exit()
    finally:
        window.kill()
    print("output:    ", output)
    print("screenshot:", screenshot)
    print("exit status:", status)
    return status


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))

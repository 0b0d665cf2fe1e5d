# SPDX-License-Identifier: GPL-3.0-or-later
"""Shows splitta at work without a screen: opens the window on the current (virtual) display,
converts the bundled sample file through the window as a user would, saves a screenshot of the
result and prints where the output and the screenshot are."""
import os
import sys

from splitta_window import SplittaWindow, wait_for


def main(executable, sample, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    output = os.path.join(out_dir, "sample-converted.txt")
    screenshot = os.path.join(out_dir, "splitta-window.png")
    if os.path.exists(output):
        os.remove(output)
    window = SplittaWindow(executable, cwd=out_dir)
    try:
        window.type_into(window.control("text", index=0), sample)
        window.type_into(window.control("text", index=1), output)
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

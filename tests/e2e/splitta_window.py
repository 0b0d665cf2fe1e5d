# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real splitta window as a user would: xdotool moves the pointer, clicks and
types; AT-SPI (the interface screen readers use) tells where controls are and what they show.

Must run inside a D-Bus session (dbus-run-session) on an X display; see run_e2e.
"""
import os
import struct
import subprocess
import tempfile
import time
import zlib

import pyatspi
from Xlib import X, display as xdisplay, protocol


def _xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def wait_for(condition, timeout=60.0, what="condition"):
    """Polls `condition` until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(0.05)


def _walk(accessible):
    yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from _walk(child)


def _accessibility_bus_ready():
    """Asking for the desktop starts the accessibility bus and its registry if need be."""
    try:
        return pyatspi.Registry.getDesktop(0).childCount >= 0
    except Exception:  # not up yet
        return False


def _write_png(path, width, height, bgrx):
    """Writes pixels of 4 bytes each (blue, green, red, unused) as an RGB PNG file."""
    stride = width * 4
    rows = bytearray()
    for y in range(height):
        row = bgrx[y * stride:(y + 1) * stride]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        rows += b"\0" + rgb  # filter type 0: the row as it is

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


class SplittaWindow:
    """One running splitta process and its window."""

    def __init__(self, executable, cwd=None, arguments=(), environment=None):
        env = dict(os.environ, GTK_MODULES="gail:atk-bridge", **(environment or {}))
        env.pop("NO_AT_BRIDGE", None)
        # What the program prints (diagnostics on a failure) goes to a file, never to a pipe
        # that nobody reads and that could fill up.
        self.output = tempfile.TemporaryFile()
        wait_for(_accessibility_bus_ready, 30, "the accessibility bus")
        # A program that starts while the accessibility bus is still coming up can miss it for
        # good; such a start is repeated once.
        for attempt in range(2):
            self.process = subprocess.Popen(
                [executable, *arguments], cwd=cwd, env=env, stdout=self.output,
                stderr=subprocess.STDOUT)
            try:
                self.app = wait_for(self._find_app, 40, "splitta on the accessibility bus")
                break
            except TimeoutError:
                self.process.kill()
                self.process.wait()
                if attempt == 1:
                    raise
        self.frame = wait_for(lambda: self._find_frame("splitta"), what="the main window")
        self.window_id = int(wait_for(self._find_x_window, what="the main X window"))

    # -- finding things -------------------------------------------------------------------
    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:  # an application that went away meanwhile
                continue
        return None

    def _find_frame(self, title):
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            if child is not None and child.getRoleName() == "frame" and child.name == title:
                if child.getState().contains(pyatspi.STATE_SHOWING):
                    return child
        return None

    def _find_x_window(self):
        return self._find_x_window_titled("splitta")

    def control(self, role, name=None, index=0):
        """The index-th control of the main window with this role (and accessible name)."""
        matches = [a for a in _walk(self.frame)
                   if a.getRoleName() == role and (name is None or a.name == name)]
        if len(matches) <= index:
            raise LookupError(f"no {role} {name!r} #{index} in the window")
        return matches[index]

    def dialogs(self):
        """The boxes of the application that are open now (everything but the main window)."""
        result = []
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            if child is None or child.getRoleName() not in ("dialog", "alert", "frame"):
                continue
            if child.getRoleName() == "frame" and child.name == "splitta" and \
                    child.getState().contains(pyatspi.STATE_SHOWING) and \
                    self._is_main(child):
                continue
            if child.getState().contains(pyatspi.STATE_SHOWING):
                result.append(child)
        return result

    def _is_main(self, accessible):
        return any(a.getRoleName() == "push button" and a.name == "convert"
                   for a in _walk(accessible))

    def wait_dialog(self, timeout=60.0):
        return wait_for(lambda: (self.dialogs() or [None])[0], timeout, "a message box")

    @staticmethod
    def dialog_text(dialog):
        """The texts of the labels of a box, joined by newlines."""
        return "\n".join(a.name for a in _walk(dialog)
                         if a.getRoleName() == "label" and a.name)

    @staticmethod
    def buttons(dialog):
        return [a for a in _walk(dialog) if a.getRoleName() == "push button"]

    # -- acting as a user -----------------------------------------------------------------
    @staticmethod
    def center(accessible):
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def click(self, accessible):
        x, y = self.center(accessible)
        _xdotool("mousemove", "--sync", x, y)
        _xdotool("click", "1")

    def type_into(self, field, text):
        self.click(field)
        _xdotool("key", "ctrl+a", "BackSpace")
        if text:
            _xdotool("type", "--delay", "2", text)
        wait_for(lambda: field.queryText().getText(0, -1) == text, 30, f"field text {text!r}")

    def press(self, *keys):
        _xdotool("key", *keys)

    def focus_window(self, title=None):
        """Gives the main window (or the program's window with this title) the keyboard, as a
        window manager does for a new window."""
        window_id = self.window_id if title is None else wait_for(
            lambda: self._find_x_window_titled(title), 30, f"the window {title!r}")
        subprocess.run(["timeout", "30", "xdotool", "windowfocus", "--sync", str(window_id)],
                       check=True)

    def _find_x_window_titled(self, title):
        found = subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
             "--name", f"^{title}$"], capture_output=True, text=True)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def window_class(self):
        """The main window's WM_CLASS: its instance name and its class name."""
        connection = xdisplay.Display()
        try:
            window = connection.create_resource_object("window", self.window_id)
            return window.get_wm_class()
        finally:
            connection.close()

    @staticmethod
    def type_text(text):
        """Types into whatever has the keyboard focus."""
        _xdotool("type", "--delay", "2", text)

    def answer(self, dialog, button_name):
        """Clicks the named button of a box with the pointer."""
        for button in self.buttons(dialog):
            if button.name == button_name:
                self.click(button)
                return
        raise LookupError(f"no button {button_name!r} in {self.dialog_text(dialog)!r}")

    def close_window(self):
        """Asks to close the main window as a window manager does (WM_DELETE_WINDOW)."""
        connection = xdisplay.Display()
        window = connection.create_resource_object("window", self.window_id)
        protocols = connection.intern_atom("WM_PROTOCOLS")
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        connection.flush()
        connection.close()

    def close_and_wait_exit(self, timeout=60.0):
        """Closes the main window and waits for the program to end; returns its status.

        The request is repeated every few seconds until the program ends, as a user would press
        the close button again: on a busy machine a single request was seen to go missing before
        it reached the program (it never arrived on the program's X connection).
        """
        deadline = time.monotonic() + timeout
        while True:
            self.close_window()
            try:
                return self.process.wait(min(5.0, max(0.1, deadline - time.monotonic())))
            except subprocess.TimeoutExpired:
                if time.monotonic() > deadline:
                    raise TimeoutError("splitta did not end") from None

    def wait_exit(self, timeout=60.0):
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("splitta did not end") from None
        return self.process.returncode

    def printed(self):
        """What the program has written to standard output and standard error so far."""
        self.output.seek(0)
        return self.output.read().decode(errors="replace")

    def screenshot(self, path):
        """Saves a picture of the main window as PNG."""
        time.sleep(0.3)  # let the last paint reach the server
        connection = xdisplay.Display()
        try:
            window = connection.create_resource_object("window", self.window_id)
            geometry = window.get_geometry()
            image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                     0xFFFFFFFF)
            formats = {f.depth: f.bits_per_pixel for f in connection.display.info.pixmap_formats}
            if image.depth != 24 or formats.get(24) != 32 or \
                    connection.display.info.image_byte_order != X.LSBFirst:
                raise RuntimeError("screenshots need a 24-bit display with 32-bit pixels")
            _write_png(path, geometry.width, geometry.height, image.data)
        finally:
            connection.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()

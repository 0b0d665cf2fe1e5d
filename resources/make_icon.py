#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the application icon: lines of text on a blue tile, each line ending in a bold dot.

Writes resources/mainicon.ico (256, 128, 64, 48, 32 and 16 pixels, 32-bit with alpha) and the
same pictures as resources/icons/hicolor/<N>x<N>/apps/splitta.png. Needs ImageMagick's convert.
The build does not run this script; run it after changing the artwork and commit the results.
"""

import pathlib
import subprocess
import tempfile

SIZES = [256, 128, 64, 48, 32, 16]
SUPERSAMPLE = 4  # drawn larger, then shrunk: smooth edges that still sit on the pixel grid

TILE_TOP = "#4f8ef7"
TILE_BOTTOM = "#2458d3"
TEXT = "#ffffff"
DOT = "#ffc23d"

# Laid out on a 16 x 16 grid, so that the shapes land on whole pixels at every size.
TILE = (1, 1, 15, 15)
TILE_RADIUS = 3
TEXT_LEFT = 4
DOT_DIAMETER = 2
# One row per sentence: its middle, where its text ends and where its dot starts.
ROWS = [(5, 9, 10), (8, 7, 8), (11, 10, 11)]


def text_height(size: int) -> float:
    # Small pictures need the full two pixels; larger ones look better with finer text.
    return 2 if size <= 48 else 1.5


def draw(size: int, out: pathlib.Path, work: pathlib.Path) -> None:
    canvas = size * SUPERSAMPLE
    unit = canvas / 16

    def box(x0, y0, x1, y1):
        # ImageMagick's rectangles include their last pixel.
        return f"{x0 * unit},{y0 * unit} {x1 * unit - 1},{y1 * unit - 1}"

    tile = ["-fill", "white", "-draw",
            f"roundrectangle {box(*TILE)} {TILE_RADIUS * unit},{TILE_RADIUS * unit}"]
    # At 16 pixels rounded ends only blur the text; from 32 up they read as strokes.
    corner = 0 if size <= 16 else text_height(size) * unit / 2
    dot_radius = DOT_DIAMETER * unit / 2
    marks = []
    for middle, text_right, dot_left in ROWS:
        half = text_height(size) / 2
        text = box(TEXT_LEFT, middle - half, text_right, middle + half)
        # A rounded rectangle with corners of 0 draws nothing.
        shape = f"roundrectangle {text} {corner},{corner}" if corner else f"rectangle {text}"
        marks += ["-fill", TEXT, "-draw", shape]
        cx = dot_left * unit + dot_radius - 0.5
        cy = middle * unit - 0.5
        marks += ["-fill", DOT, "-draw", f"circle {cx},{cy} {cx + dot_radius},{cy}"]

    mask = work / f"mask{size}.png"
    subprocess.run(["convert", "-size", f"{canvas}x{canvas}", "xc:black", *tile, str(mask)],
                   check=True)
    subprocess.run(
        ["convert", "-size", f"{canvas}x{canvas}", f"gradient:{TILE_TOP}-{TILE_BOTTOM}",
         str(mask), "-alpha", "off", "-compose", "CopyOpacity", "-composite",
         "-compose", "Over", *marks,
         "-filter", "Box", "-resize", f"{size}x{size}", f"PNG32:{out}"],
        check=True)


def main() -> None:
    here = pathlib.Path(__file__).resolve().parent
    pictures = []
    with tempfile.TemporaryDirectory() as work_dir:
        work = pathlib.Path(work_dir)
        for size in SIZES:
            target = here / "icons" / "hicolor" / f"{size}x{size}" / "apps" / "splitta.png"
            target.parent.mkdir(parents=True, exist_ok=True)
            draw(size, target, work)
            pictures.append(str(target))
    # Largest first; ImageMagick stores the 256-pixel picture as PNG, the rest as bitmaps.
    subprocess.run(["convert", *pictures, str(here / "mainicon.ico")], check=True)


if __name__ == "__main__":
    main()

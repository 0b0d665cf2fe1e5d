#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks what splitta-bench-text writes: exact size, same bytes every run, and prose shaped
like the files the benchmark is meant to stand for.

    check_generated_text.py PATH_TO_SPLITTA_BENCH_TEXT
"""
import os
import re
import subprocess
import sys
import tempfile

# Sizes that cut through every kind of token somewhere, besides the round ones.
SIZES = [0, 1, 2, 69, 70, 71, 1000, 65537, 1 << 20, (1 << 20) + 1, 3 * (1 << 20) + 12345]


def generate(tool, size, path):
    subprocess.run([tool, str(size), path], check=True)
    with open(path, "rb") as handle:
        return handle.read()


def check_shape(data):
    """Problems with a large sample; an empty list when it looks right."""
    problems = []
    text = data.decode("utf-8", errors="strict")
    lines = text.split("\r\n")
    if "\r" in text.replace("\r\n", "") or "\n" in text.replace("\r\n", ""):
        problems.append("a CR or LF that is not part of a CR LF")
    longest = max(len(line.encode()) for line in lines)
    if longest > 90:
        problems.append(f"a line of {longest} bytes")
    ascii_lengths = [len(line.encode()) for line in lines if line]
    average = sum(ascii_lengths) / len(ascii_lengths)
    if not 55 <= average <= 75:
        problems.append(f"average line length {average:.1f} bytes, want about 70")
    multi_byte = sum(1 for char in text if ord(char) > 0x7F)
    share = multi_byte / len(text)
    if not 0.03 <= share <= 0.08:
        problems.append(f"{share:.1%} multi-byte characters, want about 5%")
    if not any(ord(char) > 0xFFFF for char in text):
        problems.append("no four-byte characters")
    for name, pattern in [
        ("decimal numbers", r"\d\.\d"),
        ("dollar amounts", r"(?<!\$)\$\d"),
        ("dollar runs", r"\$\$"),
        ("abbreviations", r"\b(e\.g\.|i\.e\.|etc\.)"),
        ("sentence ends", r"[a-z]\. [A-Z]"),
        ("dollar signs across joined lines", r"\$\d+(\.\d+)?\r\n"),
    ]:
        if not re.search(pattern, text):
            problems.append(f"no {name}")
    return problems


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        first = os.path.join(directory, "first.txt")
        second = os.path.join(directory, "second.txt")
        for size in SIZES:
            data = generate(tool, size, first)
            if len(data) != size:
                failures.append(f"size {size}: wrote {len(data)} bytes")
                continue
            try:
                data.decode("utf-8")
            except UnicodeDecodeError as error:
                failures.append(f"size {size}: cut inside a character at byte {error.start}")
            if data.endswith(b"\r"):
                failures.append(f"size {size}: ends in half a CR LF")
        big = generate(tool, 3 * (1 << 20) + 12345, first)
        if generate(tool, 3 * (1 << 20) + 12345, second) != big:
            failures.append("two runs of the same size differ")
        # Only the last few bytes of a cut may differ (a character cut in two becomes blanks).
        if generate(tool, 1 << 20, second)[:-4] != big[: (1 << 20) - 4]:
            failures.append("a smaller size is not a prefix of a larger one")
        failures += check_shape(big)
        bad = subprocess.run([tool, "12x", second], capture_output=True)
        if bad.returncode != 1 or not bad.stderr:
            failures.append("a bad size is not refused with status 1 and a message")
    for failure in failures:
        print("FAIL", failure)
    print("generated text:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

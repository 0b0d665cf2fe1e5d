#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Slow, plain conversion used to check the fast ones.

    reference_convert.py [--style lf|crlf|cr] IN OUT
    reference_convert.py --self-test

Drops every CR and LF byte, then walks the joined bytes one by one: a "." is followed by a
line break, a "$" gets one in front of it unless it is the first byte or follows a "$", and
the output ends with one LF whatever the style.
"""
import argparse
import sys

BREAKS = {"lf": b"\n", "crlf": b"\r\n", "cr": b"\r"}


def convert(data: bytes, line_break: bytes) -> bytes:
    joined = bytes(b for b in data if b not in (0x0D, 0x0A))
    out = bytearray()
    previous = None
    for byte in joined:
        if byte == ord("$") and previous is not None and previous != ord("$"):
            out += line_break
        out.append(byte)
        if byte == ord("."):
            out += line_break
        previous = byte
    out += b"\n"
    return bytes(out)


# (input, LF result, CR LF result, CR result); every result ends with the one final LF.
EXAMPLES = [
    (b"", b"\n", b"\n", b"\n"),
    (b"a.b", b"a.\nb\n", b"a.\r\nb\n", b"a.\rb\n"),
    (b"..", b".\n.\n\n", b".\r\n.\r\n\n", b".\r.\r\n"),
    (b"a$b", b"a\n$b\n", b"a\r\n$b\n", b"a\r$b\n"),
    (b"a$$b", b"a\n$$b\n", b"a\r\n$$b\n", b"a\r$$b\n"),
    (b"$a", b"$a\n", b"$a\n", b"$a\n"),
    (b"$$", b"$$\n", b"$$\n", b"$$\n"),
    (b"a.$b", b"a.\n\n$b\n", b"a.\r\n\r\n$b\n", b"a.\r\r$b\n"),
    (b"a$.b", b"a\n$.\nb\n", b"a\r\n$.\r\nb\n", b"a\r$.\rb\n"),
    (b"$.", b"$.\n\n", b"$.\r\n\n", b"$.\r\n"),
    (b"3.14", b"3.\n14\n", b"3.\r\n14\n", b"3.\r14\n"),
    # Lines are joined before the rules apply: the "$" run spans the line break.
    (b"a$\r\n$b", b"a\n$$b\n", b"a\r\n$$b\n", b"a\r$$b\n"),
    (b"\r\n\r\n", b"\n", b"\n", b"\n"),
    (b"\r\n$x", b"$x\n", b"$x\n", b"$x\n"),
    (b"\xff$\x00.", b"\xff\n$\x00.\n\n", b"\xff\r\n$\x00.\r\n\n", b"\xff\r$\x00.\r\n"),
]


def self_test() -> int:
    failures = 0
    for data, *wants in EXAMPLES:
        for style, want in zip(("lf", "crlf", "cr"), wants):
            got = convert(data, BREAKS[style])
            if got != want:
                failures += 1
                print(f"FAIL {data!r} ({style}): got {got!r}, want {want!r}")
    print("reference self-test:", "FAILED" if failures else "ok")
    return 1 if failures else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--style", choices=sorted(BREAKS), default="lf")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("input", nargs="?")
    parser.add_argument("output", nargs="?")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if args.input is None or args.output is None:
        parser.error("IN and OUT are required")
    with open(args.input, "rb") as source:
        data = source.read()
    with open(args.output, "wb") as target:
        target.write(convert(data, BREAKS[args.style]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The --sentences section of bench/compare: splitta-cli --sentences against ICU's sentence
iterator (splitta-bench-icu-sentences) on the same prose, pinned to one core, with splitta's
designed rule beside them; then the peak memory of --sentences on the input and on a file of
several GiB made of copies of it. Prints a table and the targets; with --enforce, exits with
status 2 when a target is missed."""

import argparse
import glob
import gzip
import os
import resource
import statistics
import subprocess
import sys
import time

SPEED_TARGET = 10.0  # x ICU, processor time on one core
MEMORY_TARGET_MIB = 32.0


def timed(command):
    """Wall-clock and processor seconds (user and system) of `command`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def peak_rss_mib(command):
    """The peak resident set of `command`, measured by GNU time."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1]) / 1024


def documentation_prose(path, size):
    """Up to `size` bytes of the READMEs, NEWS and changelogs under /usr/share/doc: real
    technical prose, as installed here. False when there is less than a quarter of it."""
    names = sorted(n for pattern in ("README*", "NEWS*", "changelog*")
                   for n in glob.glob("/usr/share/doc/*/" + pattern))
    written = 0
    with open(path, "wb") as out:
        for name in names:
            if written >= size or not os.path.isfile(name):
                continue
            try:
                opener = gzip.open if name.endswith(".gz") else open
                with opener(name, "rb") as source:
                    data = source.read(size - written)
            except OSError:
                continue
            out.write(data + b"\n\n")
            written += len(data) + 2
    return written >= size // 4


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--icu", required=True)
    parser.add_argument("--text-tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--size", type=int, default=64, help="MiB of each input")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--huge-gib", type=int, default=4, help="0 skips the big file")
    parser.add_argument("--enforce", action="store_true")
    options = parser.parse_args()

    size = options.size << 20
    core = str(min(os.sched_getaffinity(0)))
    pin = ["taskset", "-c", core]
    inputs = []
    generated = os.path.join(options.work, "generated.txt")
    subprocess.run([options.text_tool, str(size), generated], check=True)
    inputs.append(("generated", generated))
    docs = os.path.join(options.work, "docs.txt")
    if documentation_prose(docs, size):
        inputs.append(("/usr/share/doc", docs))
    else:
        print("note: too little prose under /usr/share/doc; that input is skipped")

    contenders = {
        "icu": lambda source: [options.icu, source, "/dev/null"],
        "icu16": lambda source: [options.icu, "--utf16", source, "/dev/null"],
        "sentences": lambda source: [options.cli, "--sentences", "-o", "/dev/null", source],
        "dots": lambda source: [options.cli, "-o", "/dev/null", source],
    }
    print(f"one core ({core}), {options.runs} rounds of ICU (UTF-8 text in place, and UTF-16), "
          "splitta-cli --sentences and the designed rule after one warm-up; MB/s of processor "
          "time (user and system), wall clock in brackets; the target is against ICU's "
          "faster way, UTF-8")
    print()
    print(f"{'input':<16} {'MiB':>6} {'ICU UTF-8 MB/s':>17} {'ICU UTF-16 MB/s':>17} "
          f"{'--sentences MB/s':>19} {'designed MB/s':>19} {'x ICU':>6} {'x UTF-16':>8} "
          f"{'target':>8} verdict")
    failed = False
    for label, source in inputs:
        megabytes = os.path.getsize(source) / 1e6
        with open(source, "rb") as warm:
            while warm.read(1 << 20):
                pass
        for make in contenders.values():
            timed(pin + make(source))
        rounds = {name: [] for name in contenders}
        for _ in range(options.runs):
            for name, make in contenders.items():
                rounds[name].append(timed(pin + make(source)))
        rate = {name: (megabytes / statistics.median(p for _, p in runs),
                       megabytes / statistics.median(w for w, _ in runs))
                for name, runs in rounds.items()}
        ratio = statistics.median(p_icu / p_ours for (_, p_icu), (_, p_ours)
                                  in zip(rounds["icu"], rounds["sentences"]))
        ratio16 = statistics.median(p_icu / p_ours for (_, p_icu), (_, p_ours)
                                    in zip(rounds["icu16"], rounds["sentences"]))
        verdict = "PASS" if ratio >= SPEED_TARGET else "FAIL"
        failed = failed or verdict == "FAIL"
        cells = [f"{rate[n][0]:8.0f} ({rate[n][1]:6.0f})"
                 for n in ("icu", "icu16", "sentences", "dots")]
        print(f"{label:<16} {megabytes / 1.048576:6.0f} {cells[0]:>17} {cells[1]:>17} "
              f"{cells[2]:>19} {cells[3]:>19} {ratio:6.1f} {ratio16:8.1f} "
              f"{'>= ' + str(SPEED_TARGET):>8} {verdict}")

    print()
    memory = [(f"{options.size} MiB", generated)]
    if options.huge_gib > 0:
        huge = os.path.join(options.work, "huge.txt")
        with open(huge, "wb") as out, open(generated, "rb") as piece:
            data = piece.read()
            for _ in range((options.huge_gib << 30) // len(data)):
                out.write(data)
        memory.append((f"{options.huge_gib} GiB", huge))
    for label, source in memory:
        rss = peak_rss_mib([options.cli, "--sentences", "-o", "/dev/null", source])
        verdict = "PASS" if rss <= MEMORY_TARGET_MIB else "FAIL"
        failed = failed or verdict == "FAIL"
        print(f"peak RSS of --sentences on {label}: {rss:.1f} MiB "
              f"(target <= {MEMORY_TARGET_MIB:.0f}) {verdict}")
        if source != generated:
            os.remove(source)
    return 2 if failed and options.enforce else 0


if __name__ == "__main__":
    sys.exit(main())

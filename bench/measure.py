#!/usr/bin/env python3
"""Makes the benchmark data, runs the project's benchmark programs and the
baseline commands, and prints the figures (see bench/run)."""

import argparse
import json
import math
import os
import random
import subprocess
import sys
import time

REPEATS = 5
MIB = 1024 * 1024


def best_of(command, repeats=REPEATS):
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


UNIT = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}


def benchmark_runs(program, name, env, args=()):
    """The iteration runs of one benchmark: a list of Google Benchmark's
    records, or None when the benchmark skipped itself with an error."""
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_filter=^%s$|^%s/" % (name, name)]
                         + list(args), check=True, capture_output=True, env=dict(os.environ, **env)).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if not runs:
        raise SystemExit("%s: no runs" % name)
    if any(b.get("error_occurred") for b in runs):
        sys.stderr.write("%s: %s\n" % (name, runs[0].get("error_message", "failed")))
        return None
    return runs


def project_seconds(program, name, env):
    runs = benchmark_runs(program, name, env)
    if runs is None:
        raise SystemExit("%s failed" % name)
    return min(b["real_time"] * UNIT[b["time_unit"]] for b in runs)


def report(name, project, baseline):
    print("%s: project %.3f, baseline %.3f, ratio %.2f" % (name, project, baseline, project / baseline))


def significant(value, digits=3):
    """A positive number in plain decimals with about that many significant
    digits (0.0000806, 0.0500, 12.3)."""
    if value <= 0 or not math.isfinite(value):
        return "%g" % value
    decimals = max(0, digits - 1 - int(math.floor(math.log10(value))))
    return "%.*f" % (decimals, value)


def report_small(name, project, baseline):
    """The figure line for values far below one (the board tick): the same
    form, with enough digits to show them."""
    print("%s: project %s, baseline %s, ratio %s" % (name, significant(project), significant(baseline),
                                                      significant(project / baseline)))


def make_tree(root):
    """32 files of 2 MiB: 16 of text that compresses, 16 of random bytes."""
    rnd = random.Random(11)
    words = [("".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))) for _ in range(2000)]
    os.makedirs(root)
    for i in range(16):
        text = bytearray()
        while len(text) < 2 * MIB:
            text += (" ".join(rnd.choice(words) for _ in range(12)) + "\n").encode()
        with open(os.path.join(root, "text%02d.txt" % i), "wb") as f:
            f.write(text[:2 * MIB])
        with open(os.path.join(root, "noise%02d.bin" % i), "wb") as f:
            f.write(os.urandom(2 * MIB))


def archive_read(build, work):
    """archive-read: every entry of a 64 MiB archive through TdistFileSystem
    against openssl | gzip -dc over the same stored bytes."""
    tool = os.path.join(build, "tools", "tdist", "vantrel-tdist")
    tree = os.path.join(work, "tree")
    make_tree(tree)
    archive = os.path.join(work, "bench.tdist")
    subprocess.run([tool, "pack", tree, archive], check=True)
    listing = subprocess.run([tool, "list", archive], check=True, capture_output=True, text=True).stdout
    stored = sum(int(line.split("\t")[2]) for line in listing.splitlines())
    # The baseline's input: gzip of the same plain bytes, encrypted, cut or
    # padded with more of the same to the archive's stored size.
    key = "000102030405060708090a0b0c0d0e0f"
    iv = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"
    plain_files = " ".join(sorted(os.path.join(tree, n) for n in os.listdir(tree)))
    baseline_input = os.path.join(work, "baseline.bin")
    subprocess.run("cat %s | gzip -6 -n | openssl enc -aes-128-cfb -K %s -iv %s -out %s"
                   % (plain_files, key, iv, baseline_input), shell=True, check=True)
    baseline_stored = os.path.getsize(baseline_input)
    project = project_seconds(os.path.join(build, "bench", "vantrel-bench-archive_read"), "BM_ArchiveRead",
                              {"VANTREL_BENCH_ARCHIVE": archive})
    baseline = best_of("openssl enc -d -aes-128-cfb -K %s -iv %s -in %s | gzip -dc > /dev/null"
                       % (key, iv, baseline_input))
    # Scaled to the archive's stored bytes (the two differ by the gzip headers).
    baseline *= stored / baseline_stored
    report("archive-read", project, baseline)


def sha(build, work):
    """sha1, sha256: the project reads the file through its own stream; the
    baseline is the faster of coreutils and openssl dgst on the same file.
    All of them read it from the page cache, warmed by a first read."""
    data = os.path.join(work, "sha.bin")
    with open(data, "wb") as f:
        for _ in range(256):
            f.write(os.urandom(MIB))
    with open(data, "rb") as f:
        while f.read(MIB):
            pass
    program = os.path.join(build, "bench", "vantrel-bench-sha")
    for name, bench, tools in (("sha1", "BM_Sha1", ("sha1sum", "openssl dgst -sha1")),
                               ("sha256", "BM_Sha256", ("sha256sum", "openssl dgst -sha256"))):
        project = project_seconds(program, bench, {"VANTREL_BENCH_SHA_FILE": data})
        baseline = min(best_of("%s %s" % (tool, data)) for tool in tools)
        report(name, project, baseline)
    os.remove(data)


# The tick length at normal speed, the budget of one tick.
TICK_BUDGET = 0.05


def board_tick(build, work):
    """board-tick: one tick (every update phase) of a board played over the
    null display and null sound through the headless board runner's
    library, best of several runs, against the tick length. Two boards: the
    synthetic full board (board-tick-full) and the board with the most
    pieces of the build's level data (board-tick-shipped, left out while the
    build has no "distdata/leveldata.txt"); board-tick is the slower."""
    program = os.path.join(build, "bench", "vantrel-bench-board_tick")
    env = {"VANTREL_BENCH_DATA_ROOT": os.path.abspath(build)}
    level_data = os.path.join(build, "distdata", "leveldata.txt")
    if os.path.isfile(level_data):
        env["VANTREL_BENCH_LEVELDATA"] = os.path.abspath(level_data)
    else:
        sys.stderr.write("board-tick-shipped: no %s, left out\n" % level_data)
    figures = []
    for name, bench in (("board-tick-full", "BM_BoardTick/full"), ("board-tick-shipped", "BM_BoardTick/shipped")):
        if bench.endswith("shipped") and "VANTREL_BENCH_LEVELDATA" not in env:
            continue
        runs = benchmark_runs(program, bench, env, ["--benchmark_repetitions=%d" % REPEATS])
        if runs is None:
            continue
        best = min(runs, key=lambda b: b["real_time"])
        seconds = best["real_time"] * UNIT[best["time_unit"]]
        sys.stderr.write("%s: %s%d pieces, whole frame update %.1f us\n"
                         % (name, (best.get("label") + ", ") if best.get("label") else "",
                            int(best.get("pieces", 0)), best.get("frame_us", 0.0)))
        figures.append((name, seconds))
    if figures:
        report_small("board-tick", max(seconds for _, seconds in figures), TICK_BUDGET)
    for name, seconds in figures:
        report_small(name, seconds, TICK_BUDGET)


# Figures in the order they are printed. The start-up, replay and memory
# figures come with the shipped level set: each is one more function here.
FIGURES = (archive_read, sha, board_tick)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", action="append", default=[],
                        help="run only these figure groups (archive_read, sha, board_tick, ...)")
    args = parser.parse_args()
    for figure in FIGURES:
        if not args.only or figure.__name__ in args.only:
            figure(args.build, args.work)
            sys.stdout.flush()


if __name__ == "__main__":
    main()

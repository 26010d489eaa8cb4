#!/usr/bin/env python3
"""Makes the benchmark data, runs the project's benchmark programs and the
baseline commands, and prints the figures (see bench/run)."""

import argparse
import json
import math
import os
import random
import shutil
import subprocess
import sys
import threading
import time

REPEATS = 5
# The board tick's benchmark processes (see board_tick).
PROCESSES = 3
MIB = 1024 * 1024


def run_pipeline(commands, stdin=None, stdout=subprocess.DEVNULL):
    """Runs argument vectors joined stdout to stdin, as a shell pipe would,
    without a shell; fails when any of them fails."""
    processes = []
    source = stdin
    for i, argv in enumerate(commands):
        last = i == len(commands) - 1
        p = subprocess.Popen(argv, stdin=source, stdout=stdout if last else subprocess.PIPE)
        if source is not None and source is not stdin:
            source.close()  # the next process holds it now
        source = p.stdout
        processes.append(p)
    for p, argv in zip(processes, commands):
        if p.wait() != 0:
            raise subprocess.CalledProcessError(p.returncode, argv)


def best_of(commands, repeats=REPEATS):
    """The best wall time of a pipeline of argument vectors."""
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        run_pipeline(commands)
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
    plain_files = sorted(os.path.join(tree, n) for n in os.listdir(tree))
    baseline_input = os.path.join(work, "baseline.bin")
    run_pipeline([["cat"] + plain_files, ["gzip", "-6", "-n"],
                  ["openssl", "enc", "-aes-128-cfb", "-K", key, "-iv", iv, "-out", baseline_input]])
    baseline_stored = os.path.getsize(baseline_input)
    project = project_seconds(os.path.join(build, "bench", "vantrel-bench-archive_read"), "BM_ArchiveRead",
                              {"VANTREL_BENCH_ARCHIVE": archive})
    baseline = best_of([["openssl", "enc", "-d", "-aes-128-cfb", "-K", key, "-iv", iv, "-in", baseline_input],
                        ["gzip", "-dc"]])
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
    for name, bench, tools in (("sha1", "BM_Sha1", (["sha1sum"], ["openssl", "dgst", "-sha1"])),
                               ("sha256", "BM_Sha256", (["sha256sum"], ["openssl", "dgst", "-sha256"]))):
        project = project_seconds(program, bench, {"VANTREL_BENCH_SHA_FILE": data})
        baseline = min(best_of([tool + [data]]) for tool in tools)
        report(name, project, baseline)
    os.remove(data)


# The tick length at normal speed, the budget of one tick.
TICK_BUDGET = 0.05


def board_tick(build, work):
    """board-tick: one tick (every update phase) of a board played over the
    null display and null sound through the headless board runner's
    library, best of several runs in several processes, against the tick
    length. Two boards: the synthetic full board (board-tick-full) and the
    board with the most pieces of the build's level data
    (board-tick-shipped, left out while the build has no
    "distdata/leveldata.txt"); board-tick is the slower."""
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
        # A few processes of a few repetitions each: one process's tick
        # stays near one figure, but the figure moves between processes
        # (by half on the shipped board), so one process is not enough.
        runs = []
        for _ in range(PROCESSES):
            some = benchmark_runs(program, bench, env, ["--benchmark_repetitions=%d" % REPEATS])
            if some is None:
                runs = None
                break
            runs += some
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


def report_count(name, project, baseline):
    """The figure line for counts (draw calls, states): whole numbers."""
    print("%s: project %d, baseline %d, ratio %.2f" % (name, project, baseline,
                                                       project / baseline if baseline else float("inf")))


def have_display(name):
    if os.environ.get("DISPLAY"):
        return True
    sys.stderr.write("%s: no X display, left out\n" % name)
    return False


def frame(build, work):
    """frame: one frame of the busiest board scene through the generic
    display over OpenGL against the bare GL program drawing the same
    textured quads in one pass (both in vantrel-bench-frame, best of
    several runs). frame-draw-calls and frame-state-changes: the display's
    own counts per frame against the scene's distinct render states."""
    if not have_display("frame"):
        return
    program = os.path.join(build, "bench", "vantrel-bench-frame")
    env = {"VANTREL_BENCH_DATA_ROOT": os.path.abspath(build)}
    level_data = os.path.join(build, "distdata", "leveldata.txt")
    if os.path.isfile(level_data):
        env["VANTREL_BENCH_LEVELDATA"] = os.path.abspath(level_data)
    args = ["--benchmark_repetitions=%d" % REPEATS]
    runs = benchmark_runs(program, "BM_Frame", env, args)
    base = benchmark_runs(program, "BM_FrameBaseline", env, args)
    if runs is None or base is None:
        return
    best = min(runs, key=lambda b: b["real_time"])
    best_base = min(base, key=lambda b: b["real_time"])
    seconds = best["real_time"] * UNIT[best["time_unit"]]
    baseline = best_base["real_time"] * UNIT[best_base["time_unit"]]
    distinct = int(best["distinct_states"])
    sys.stderr.write("frame: %s, %d pieces, %d quads, %d items; display: %d draw calls, %d render states, "
                     "%d texture binds, %d declaration changes; bare program: %d draw calls, %d state changes; "
                     "%d distinct render states\n"
                     % (best.get("label", ""), int(best["pieces"]), int(best["quads"]), int(best["items"]),
                        int(best["draw_calls"]), int(best["render_states"]), int(best["texture_binds"]),
                        int(best["declaration_changes"]), int(best_base["draw_calls"]),
                        int(best_base["state_changes"]), distinct))
    report_small("frame", seconds, baseline)
    report_count("frame-draw-calls", int(best["draw_calls"]), distinct)
    changes = int(best["render_states"] + best["texture_binds"] + best["declaration_changes"])
    report_count("frame-state-changes", changes, distinct)


# The game's log lines that end each loading step of the start-up, in order.
STARTUP_STEPS = (
    ("static initialisation (clock calibration) and the log", "start logging to"),
    ("data archive opened", "data archive:"),
    ("window, GL display, input and sound", "sound output:"),
    ("icons, version check, first window frame", "first window frame drawn"),
    ("intro movie opened and skipped", "intro movie skipped"),
    ("media catalogue", "[INFO] done, elapsed time"),
    ("records, level set, chooser and menu", "game state: LEVEL_MAP"),
    ("first frame of the level map", "first frame drawn: LEVEL_MAP"),
)
STARTUP_PATIENCE = 60.0


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def click_window(stop):
    """Clicks into the game's window as soon as it is on the screen (the
    first click skips the movie), trying again until it is there."""
    command = ["xdotool", "search", "--onlyvisible", "--name", "^Vantrel$", "mousemove", "--window", "%1",
               "400", "300", "click", "1"]
    while not stop.is_set():
        if subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return
        stop.wait(0.002)


def start_once(build, work, number):
    """One start of the game from an empty working directory (the data from
    the packed archive beside the program), its log read as it is written
    to the standard error stream. A click on the window, sent as soon as
    the window exists, skips the movie at once. Returns the seconds since
    the process start of each step's line, and the peak resident sizes at
    the first window frame and at the level map; None when a step is
    missing."""
    directory = os.path.join(work, "start%d" % number)
    os.makedirs(directory)
    env = dict(os.environ, VANTREL_VERSION_HOST="", VANTREL_REGISTRY_USER=os.path.join(directory, "no-registry"),
               VANTREL_MESSAGE_BOX_ANSWER="no")
    start = time.perf_counter()
    game = subprocess.Popen([os.path.abspath(os.path.join(build, "vantrel"))], cwd=directory, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    times = {}
    peaks = {}
    clicker = None
    stop = threading.Event()
    step = 0
    # A game that stops logging is ended after a while.
    watchdog = threading.Timer(STARTUP_PATIENCE, game.kill)
    watchdog.start()
    try:
        for raw in game.stderr:
            now = time.perf_counter() - start
            line = raw.decode(errors="replace")
            if clicker is None and "GL_RENDERER" in line:
                clicker = threading.Thread(target=click_window, args=(stop,), daemon=True)
                clicker.start()
            if step < len(STARTUP_STEPS) and STARTUP_STEPS[step][1] in line:
                times[STARTUP_STEPS[step][1]] = now
                if "first window frame" in line:
                    peaks["window"] = peak_kib(game.pid)
                step += 1
                if step == len(STARTUP_STEPS):
                    peaks["map"] = peak_kib(game.pid)
                    break
    finally:
        watchdog.cancel()
        stop.set()
        game.kill()
        game.wait()
        if clicker is not None:
            clicker.join()
    if step < len(STARTUP_STEPS):
        sys.stderr.write("start-up: the log stopped before \"%s\"\n" % STARTUP_STEPS[step][1])
        return None
    return times, peaks


def start_up(build, work):
    """start-up: process start to the first frame of the level map against
    the process start to its first window frame, best of several starts;
    the loading steps of the best start on the standard error stream.
    memory-map: the peak resident size at the level map against the one at
    the first window frame, of the same start."""
    if not have_display("start-up"):
        return
    if not shutil.which("xdotool"):
        sys.stderr.write("start-up: no xdotool (scripts/install-deps), left out\n")
        return
    best = None
    for number in range(REPEATS):
        run = start_once(build, work, number)
        if run and (best is None or run[0][STARTUP_STEPS[-1][1]] < best[0][STARTUP_STEPS[-1][1]]):
            best = run
    if best is None:
        return
    times, peaks = best
    before = 0.0
    for name, marker in STARTUP_STEPS:
        sys.stderr.write("start-up step: %-55s %7.1f ms (at %7.1f ms)\n"
                         % (name, (times[marker] - before) * 1e3, times[marker] * 1e3))
        before = times[marker]
    report("start-up", times[STARTUP_STEPS[-1][1]], times["first window frame drawn"])
    report("memory-map", peaks["map"] / 1024.0, peaks["window"] / 1024.0)


# The tick length at normal speed.
TICK_SECONDS = 0.05


def replay(build, work):
    """replay: vantrel-board verify over every shipped board and its
    solution (best of several runs) against the time the same ticks take
    at normal speed; the ticks per second on the standard error stream."""
    level_data = os.path.join(build, "distdata", "leveldata.txt")
    gold = os.path.join(build, "distdata", "gc.dat")
    solutions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "solutions")
    if not os.path.isfile(level_data) or not os.path.isdir(solutions):
        sys.stderr.write("replay: no shipped level set, left out\n")
        return
    command = [os.path.join(build, "vantrel-board"), "verify", level_data, solutions]
    if os.path.isfile(gold):
        command += ["--gold", gold]
    best = None
    output = ""
    for _ in range(REPEATS):
        begin = time.perf_counter()
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        elapsed = time.perf_counter() - begin
        if done.returncode != 0:
            sys.stderr.write("replay: vantrel-board verify failed:\n%s" % done.stdout)
            return
        output = done.stdout
        best = elapsed if best is None else min(best, elapsed)
    boards = ticks = 0
    for line in output.splitlines():
        words = line.replace(",", " ").split()
        if "ticks" in words:
            ticks += int(words[words.index("ticks") - 1])
            boards += 1
    sys.stderr.write("replay: %d boards, %d ticks in %.3f s: %.0f ticks per second\n"
                     % (boards, ticks, best, ticks / best))
    report_small("replay", best, ticks * TICK_SECONDS)


# Boards played in a row for the memory figure.
MEMORY_BOARDS = 10


def memory(build, work):
    """memory: the game's peak resident size after ten boards played in a
    row (the shipped boards with their solutions, again from the first when
    there are fewer) against the peak after the first board."""
    if not have_display("memory"):
        return
    archive = os.path.join(build, "vantrel-data.tdist")
    solutions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "solutions")
    done = subprocess.run([os.path.join(build, "bench", "vantrel-bench-memory"), archive, solutions,
                           str(MEMORY_BOARDS)], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write("memory: vantrel-bench-memory failed: %s\n" % done.stderr[-2000:])
        return
    peaks = []
    for line in done.stdout.splitlines():
        words = line.split()
        if words and words[0] == "map":
            sys.stderr.write("memory: at the level map peak %.1f MiB\n" % (int(words[1]) / 1024.0))
        elif words and words[0] == "board":
            peaks.append(int(words[4]))
            sys.stderr.write("memory: after board %s (%s, %s) peak %.1f MiB, resident %.1f MiB\n"
                             % (words[1], words[2], "won" if words[3] == "1" else "NOT WON",
                                int(words[4]) / 1024.0, int(words[5]) / 1024.0))
    if peaks:
        report("memory", peaks[-1] / 1024.0, peaks[0] / 1024.0)


# Figures in the order they are printed.
FIGURES = (archive_read, sha, board_tick, frame, start_up, replay, memory)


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

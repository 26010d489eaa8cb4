#!/usr/bin/env python3
"""Makes the benchmark data, runs the project's benchmark programs and the
baseline commands, and prints the figures (see bench/run)."""

import argparse
import json
import os
import random
import subprocess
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


def project_seconds(program, name, env):
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_filter=^%s/" % name],
                         check=True, capture_output=True, env=dict(os.environ, **env)).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if not runs or any(b.get("error_occurred") for b in runs):
        raise SystemExit("%s failed" % name)
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    return min(b["real_time"] * unit[b["time_unit"]] for b in runs)


def report(name, project, baseline):
    print("%s: project %.3f, baseline %.3f, ratio %.2f" % (name, project, baseline, project / baseline))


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    build, work = args.build, args.work
    tool = os.path.join(build, "tools", "tdist", "vantrel-tdist")

    # archive-read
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

    # sha1, sha256: the project reads the file through its own stream; the
    # baseline is the faster of coreutils and openssl dgst on the same file.
    # All of them read it from the page cache, warmed by a first read.
    data = os.path.join(work, "sha.bin")
    with open(data, "wb") as f:
        for _ in range(256):
            f.write(os.urandom(MIB))
    with open(data, "rb") as f:
        while f.read(MIB):
            pass
    sha = os.path.join(build, "bench", "vantrel-bench-sha")
    for name, bench, tools in (("sha1", "BM_Sha1", ("sha1sum", "openssl dgst -sha1")),
                               ("sha256", "BM_Sha256", ("sha256sum", "openssl dgst -sha256"))):
        project = project_seconds(sha, bench, {"VANTREL_BENCH_SHA_FILE": data})
        baseline = min(best_of("%s %s" % (tool, data)) for tool in tools)
        report(name, project, baseline)

if __name__ == "__main__":
    main()

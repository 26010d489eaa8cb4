#!/usr/bin/env python3
"""vantrel-tdist's failures: each names the file and the reason, a truncated
archive is called truncated, damaged entries fail cat and extract, and a
failed pack or extract leaves no partial file behind.

    tdist_errors_test.py --tool PATH
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

results = {"passed": 0, "failed": 0}
BLOCK = 4096


def check(condition, what, detail=""):
    if condition:
        results["passed"] += 1
    else:
        results["failed"] += 1
        print("FAILED: %s %s" % (what, detail))


def run(*args, cwd=None):
    return subprocess.run(list(args), capture_output=True, cwd=cwd)


def error_line(r):
    return r.stderr.decode(errors="replace")


def parse_list(text):
    rows = {}
    for line in text.decode().splitlines():
        name, size, stored, first, comp = line.split("\t")
        rows[name] = (int(size), int(stored), int(first), comp)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    tool = parser.parse_args().tool
    work = tempfile.mkdtemp(prefix="vantrel-tdist-errors-")
    every_error = []

    def failing(what, *args, expect, cwd=None, code=1):
        r = run(tool, *args, cwd=cwd)
        text = error_line(r)
        every_error.append(text)
        check(r.returncode == code, what + ": exit status", "%d: %s" % (r.returncode, text))
        check(text == "vantrel-tdist: " + expect + "\n", what + ": message", repr(text))
        return r

    try:
        tree = os.path.join(work, "tree")
        os.makedirs(os.path.join(tree, "sub"))
        with open(os.path.join(tree, "a.txt"), "wb") as f:
            f.write(b"hello\n")
        with open(os.path.join(tree, "sub", "big.bin"), "wb") as f:
            f.write(bytes(range(256)) * 200)
        archive = os.path.join(work, "x.tdist")
        check(run(tool, "pack", tree, archive).returncode == 0, "pack")
        rows = parse_list(run(tool, "list", archive).stdout)
        original = open(archive, "rb").read()

        # Usage.
        r = run(tool, "--help")
        check(r.returncode == 0 and r.stdout.startswith(b"usage: vantrel-tdist pack") and not r.stderr,
              "--help prints the usage on standard output")
        r = run(tool)
        check(r.returncode == 2 and r.stderr.startswith(b"usage: vantrel-tdist pack") and not r.stdout,
              "no arguments: the usage on standard error")

        # Files that are not there, or are no archive.
        missing = os.path.join(work, "missing.tdist")
        for command in (["list", missing], ["cat", missing, "a.txt"], ["extract", missing, work + "/o"]):
            failing(command[0] + " of a missing archive", *command,
                    expect="cannot open '%s': No such file or directory" % missing)
        failing("list of a directory", "list", tree, expect="cannot open '%s': Is a directory" % tree)
        text = os.path.join(tree, "a.txt")
        failing("list of a text file", "list", text, expect="'%s' is not a tdist archive" % text)
        failing("cat of a missing entry", "cat", archive, "b.txt", expect="no entry 'b.txt' in '%s'" % archive)
        failing("cat of a directory", "cat", archive, "sub", expect="'sub' in '%s' is a directory" % archive)
        failing("pack of a missing tree", "pack", os.path.join(work, "nothing"), os.path.join(work, "n.tdist"),
                expect="cannot read directory '%s': No such file or directory" % os.path.join(work, "nothing"))
        failing("pack with a bad block size", "pack", "--block-size", "100", tree, os.path.join(work, "n.tdist"),
                expect="invalid block size '100': a number of bytes from 200 to 16777216")

        # Truncated archives are called truncated, whatever the cut.
        for length in (3, 100, 199, 200, 300, BLOCK + 1, len(original) - 1):
            cut = os.path.join(work, "cut-%d.tdist" % length)
            with open(cut, "wb") as f:
                f.write(original[:length])
            r = run(tool, "list", cut)
            message = error_line(r)
            every_error.append(message)
            check(r.returncode == 1 and message.startswith("vantrel-tdist: '%s' is truncated: " % cut),
                  "archive cut to %d bytes" % length, repr(message))
        # Cut at a block boundary: what lies behind the cut is missing.
        cut = os.path.join(work, "cut-blocks.tdist")
        with open(cut, "wb") as f:
            f.write(original[:2 * BLOCK])
        r = run(tool, "extract", cut, os.path.join(work, "out-cut"))
        message = error_line(r)
        every_error.append(message)
        check(r.returncode == 1 and message.startswith("vantrel-tdist: '%s' is truncated: " % cut),
              "archive cut by a block", repr(message))

        # Damaged entries: cat prints nothing, extract writes nothing.
        damaged = os.path.join(work, "damaged.tdist")
        data = bytearray(original)
        data[rows["a.txt"][2] * BLOCK + 2] ^= 0x20
        with open(damaged, "wb") as f:
            f.write(data)
        r = failing("cat of a damaged entry", "cat", damaged, "a.txt",
                    expect="entry 'a.txt' of '%s' is damaged: its contents do not match its digest" % damaged)
        check(r.stdout == b"", "cat of a damaged entry prints nothing")
        out = os.path.join(work, "out")
        os.makedirs(out)
        with open(os.path.join(out, "a.txt"), "wb") as f:
            f.write(b"kept")
        failing("extract of a damaged entry", "extract", damaged, out,
                expect="entry 'a.txt' of '%s' is damaged: its contents do not match its digest" % damaged)
        check(open(os.path.join(out, "a.txt"), "rb").read() == b"kept", "extract keeps the file it did not finish")
        check(sorted(os.listdir(out)) == ["a.txt"], "extract leaves no partial file", str(os.listdir(out)))

        # A pack that fails half-way keeps the old archive and leaves nothing.
        os.symlink("/proc/self/mem", os.path.join(tree, "unreadable"))
        r = run(tool, "pack", tree, archive)
        message = error_line(r)
        every_error.append(message)
        source = os.path.join(tree, "unreadable")
        check(r.returncode == 1 and
              message == "vantrel-tdist: cannot pack '%s' into '%s': Input/output error\n" % (source, archive),
              "pack of an unreadable file", repr(message))
        check(open(archive, "rb").read() == original, "a failed pack keeps the old archive")
        check(sorted(os.listdir(work)).count("x.tdist") == 1 and
              not any(n.startswith(".x.tdist") for n in os.listdir(work)), "a failed pack leaves no partial file",
              str(os.listdir(work)))

        check(not any("tovak::" in e or "Exception" in e for e in every_error), "no class names in any message",
              "\n".join(e for e in every_error if "tovak::" in e or "Exception" in e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())

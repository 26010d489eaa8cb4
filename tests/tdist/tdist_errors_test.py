#!/usr/bin/env python3
"""vantrel-tdist's failures: each names the file and the reason, a truncated
archive is called truncated, damaged entries fail cat and extract, a failed
pack or extract leaves no partial file behind, extract never writes through a
symbolic link and refuses what stands in its way before it writes anything,
pack says which links to directories it skips, and control bytes reach the
terminal escaped.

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


def tree_of(root):
    """Every path below root (links not followed), with a file's bytes or a
    link's target, so that a tree can be compared before and after."""
    found = {}
    for parent, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(parent, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                found[rel] = "link:" + os.readlink(path)
            elif os.path.isdir(path):
                found[rel] = "dir"
            else:
                found[rel] = open(path, "rb").read()
    return found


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

        # Extraction refuses what stands in its way inside the target before
        # it writes anything, never writes through a link, and removes what
        # it wrote when an entry turns out damaged. Each case: what the
        # target holds first, the line, and what the target holds after
        # ("T" stands for the target, "A" for the archive).
        three = os.path.join(work, "three")
        os.makedirs(os.path.join(three, "ok"))
        for name, text in (("a.txt", b"a\n"), ("ok/file.txt", b"inside\n"), ("z.txt", b"z\n")):
            with open(os.path.join(three, name), "wb") as f:
                f.write(text)
        ok = os.path.join(work, "ok.tdist")
        check(run(tool, "pack", three, ok).returncode == 0, "pack of three files")
        ok_rows = parse_list(run(tool, "list", ok).stdout)
        ok_bytes = open(ok, "rb").read()
        late = os.path.join(work, "late.tdist")
        data = bytearray(ok_bytes)
        data[ok_rows["z.txt"][2] * BLOCK] ^= 0x01
        with open(late, "wb") as f:
            f.write(data)
        outside = os.path.join(work, "outside")

        def link_to_outside(t):
            os.makedirs(t)
            os.symlink("../outside", os.path.join(t, "ok"))

        def link_as_file(t):
            os.makedirs(t)
            os.symlink("../outside/a.txt", os.path.join(t, "a.txt"))

        def directory_as_file(t):
            os.makedirs(os.path.join(t, "z.txt"))

        def file_as_directory(t):
            os.makedirs(t)
            with open(os.path.join(t, "ok"), "wb") as f:
                f.write(b"in the way")

        def nothing(t):
            pass

        def a_file(t):
            with open(t, "wb") as f:
                f.write(b"not a directory")

        extract_cases = [
            ("a link to a directory inside the target", ok, link_to_outside,
             "cannot extract entry 'ok/file.txt' of 'A': 'T/ok' is a symbolic link", {"ok": "link:../outside"}),
            ("a link where a file belongs", ok, link_as_file,
             "cannot extract entry 'a.txt' of 'A': 'T/a.txt' is a symbolic link", {"a.txt": "link:../outside/a.txt"}),
            ("a directory where the last file belongs", ok, directory_as_file,
             "cannot extract entry 'z.txt' of 'A': 'T/z.txt' is a directory", {"z.txt": "dir"}),
            ("a file where a directory belongs", ok, file_as_directory,
             "cannot extract entry 'ok/file.txt' of 'A': 'T/ok' is not a directory", {"ok": b"in the way"}),
            ("a damaged last entry", late, nothing,
             "entry 'z.txt' of 'A' is damaged: its contents do not match its digest", None),
            ("a target that is a file", ok, a_file, "cannot create directory 'T': Not a directory", None),
        ]
        for number, (what, source, setup, line, after) in enumerate(extract_cases):
            shutil.rmtree(outside, ignore_errors=True)
            os.makedirs(outside)
            with open(os.path.join(outside, "a.txt"), "wb") as f:
                f.write(b"outside\n")
            target = os.path.join(work, "target-%d" % number)
            setup(target)
            failing("extract with " + what, "extract", source, target,
                    expect=line.replace("'A'", "'%s'" % source).replace("'T", "'" + target))
            check(tree_of(outside) == {"a.txt": b"outside\n"}, what + ": nothing written outside the target",
                  str(tree_of(outside)))
            if after is None:
                check(not os.path.isdir(target), what + ": no target directory left", str(os.path.exists(target)))
            else:
                check(tree_of(target) == after, what + ": the target as it was", str(tree_of(target)))
        # A damaged entry after others into a target that holds files already:
        # those stay, nothing else appears.
        kept = os.path.join(work, "kept")
        os.makedirs(kept)
        with open(os.path.join(kept, "a.txt"), "wb") as f:
            f.write(b"kept")
        failing("extract of a damaged last entry", "extract", late, kept,
                expect="entry 'z.txt' of '%s' is damaged: its contents do not match its digest" % late)
        check(tree_of(kept) == {"a.txt": b"kept"}, "a damaged last entry leaves the target as it was",
              str(tree_of(kept)))
        whole = os.path.join(work, "whole")
        check(run(tool, "extract", ok, whole).returncode == 0 and
              tree_of(whole) == {"a.txt": b"a\n", "ok": "dir", "ok/file.txt": b"inside\n", "z.txt": b"z\n"},
              "extract of a sound archive writes every file and nothing else", str(tree_of(whole)))

        # pack says, one line each, which links to directories it skips.
        linked = os.path.join(work, "linked")
        shutil.copytree(three, linked)
        os.symlink(outside, os.path.join(linked, "elsewhere"))
        os.symlink("../ok", os.path.join(linked, "ok", "again"))
        packed = os.path.join(work, "linked.tdist")
        r = run(tool, "pack", linked, packed)
        check(r.returncode == 0, "pack with links to directories", error_line(r))
        check(sorted(error_line(r).splitlines()) ==
              ["vantrel-tdist: skipped '%s': a symbolic link to a directory" % os.path.join(linked, name)
               for name in ("elsewhere", "ok/again")], "pack names each link it skips", repr(error_line(r)))
        check(sorted(parse_list(run(tool, "list", packed).stdout)) == ["a.txt", "ok/file.txt", "z.txt"],
              "pack leaves out what the links lead to")

        # Control bytes of the input are escaped in every line.
        r = failing("cat of a name with control bytes", "cat", archive, "a\x1b[2Jb\x07",
                    expect="no entry 'a\\x1b[2Jb\\x07' in '%s': invalid name 'a\\x1b[2Jb\\x07' in tepath: "
                           "'a\\x1b[2Jb\\x07'" % archive)
        check(not any(c < 0x20 for c in r.stderr[:-1]), "no control byte reaches the terminal", repr(r.stderr))

        check(not any("tovak::" in e or "Exception" in e for e in every_error), "no class names in any message",
              "\n".join(e for e in every_error if "tovak::" in e or "Exception" in e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""vantrel-tdist and the reference implementation read each other's archives.

    tdist_interop_test.py --tool PATH --key-file FILE
"""

import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tdist_reference as ref  # noqa: E402

BLOCK = 4096
results = {"passed": 0, "failed": 0}


def check(condition, what):
    if condition:
        results["passed"] += 1
    else:
        results["failed"] += 1
        print("FAILED: %s" % what)


def make_tree(root):
    """A few hundred files: empty ones, exactly one block, one byte either
    side of it, names with spaces and tildes, nested folders, text and random
    bytes, and one file over 4 MiB."""
    rnd = random.Random(5)
    files = {}
    words = ["ant", "snail", "gravel", "hive", "rotator", "zapper", "brush", "web"]
    for i in range(300):
        depth = i % 4
        folder = "/".join("d%d" % ((i + k) % 5) for k in range(depth))
        name = "file %03d~%s.%s" % (i, words[i % len(words)], "txt" if i % 2 else "bin")
        rel = (folder + "/" + name) if folder else name
        kind = i % 6
        if kind == 0:
            data = b""
        elif kind == 1:
            data = bytes(rnd.getrandbits(8) for _ in range(BLOCK))
        elif kind == 2:
            data = bytes(rnd.getrandbits(8) for _ in range(BLOCK + 1))
        elif kind == 3:
            data = (" ".join(rnd.choice(words) for _ in range(rnd.randint(1, 3000))) + "\n").encode()
        elif kind == 4:
            data = bytes(rnd.getrandbits(8) for _ in range(rnd.randint(1, BLOCK - 1)))
        else:
            data = b"x" * rnd.randint(BLOCK + 1, 50000)
        files[rel] = data
    files["tilde~dir/with space/big payload.bin"] = os.urandom(4 * 1024 * 1024 + 12345)
    files["distdata/leveldata.txt"] = b"level one\n" * 2000
    for rel, data in files.items():
        path = os.path.join(root, *rel.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return files


def read_tree(root):
    out = {}
    for dirpath, _, names in os.walk(root):
        for n in names:
            full = os.path.join(dirpath, n)
            with open(full, "rb") as f:
                out[os.path.relpath(full, root).replace(os.sep, "/")] = f.read()
    return out


def run(*args):
    return subprocess.run(list(args), capture_output=True)


def parse_list(text):
    rows = {}
    for line in text.decode().splitlines():
        name, size, stored, first, comp = line.split("\t")
        rows[name] = (int(size), int(stored), int(first), comp)
    return rows


def check_reference_reads(archive_path, files, key_text, block_size, what):
    with open(archive_path, "rb") as f:
        archive = ref.Archive(f.read(), key_text)
    check(archive.archive_id == ref.ARCHIVE_ID, what + ": archive id A0..AF")
    check(archive.block_size == block_size, what + ": block size")
    names = [e.name for e in archive.entries]
    check(names == sorted(files, key=lambda n: n.encode()), what + ": directory sorted by name, every file once")
    check(archive.manifest.digest == archive.directory_digest_expected(), what + ": directory digest")
    check(archive.manifest.compression == (ref.GZIP if archive.manifest.size > block_size else ref.NONE),
          what + ": directory compression")
    for e in archive.entries:
        data = files.get(e.name)
        plain = archive.read(e)
        check(plain == data, what + ": contents of %r" % e.name)
        check(e.digest == hashlib.sha1(data or b"").digest(), what + ": digest of %r" % e.name)
        check(e.compression == (ref.GZIP if len(plain) > block_size else ref.NONE),
              what + ": compression of %r" % e.name)
    return archive


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--key-file", required=True)
    args = parser.parse_args()
    tool = args.tool
    key_text = ref.read_key(args.key_file)
    work = tempfile.mkdtemp(prefix="vantrel-tdist-")
    try:
        tree = os.path.join(work, "tree")
        files = make_tree(tree)

        # vantrel-tdist packs, extracts, and the reference reads.
        a = os.path.join(work, "a.tdist")
        r = run(tool, "pack", tree, a)
        check(r.returncode == 0, "pack: %s" % r.stderr.decode())
        out = os.path.join(work, "out-a")
        r = run(tool, "extract", a, out)
        check(r.returncode == 0, "extract: %s" % r.stderr.decode())
        check(read_tree(out) == files, "pack then extract gives the same tree byte for byte")
        r = run(tool, "list", a)
        rows = parse_list(r.stdout)
        check(set(rows) == set(files), "list names every file")
        check(all((rows[n][3] == "GZIP") == (len(files[n]) > BLOCK) for n in rows),
              "list shows GZIP exactly for files larger than one block")
        archive = check_reference_reads(a, files, key_text, BLOCK, "reference reading vantrel-tdist's archive")
        for e in archive.entries:
            check(rows[e.name] == (e.size, e.compressed_size, e.first_block, ref.COMPRESSION_NAMES[e.compression]),
                  "list agrees with the reference for %r" % e.name)
        r = run(tool, "cat", a, "Distdata/LevelData.txt")
        check(r.returncode == 0 and r.stdout == files["distdata/leveldata.txt"], "cat prints the plain bytes")

        # --update leaves an archive that holds the tree alone, and repacks
        # when the tree changes.
        before = os.stat(a).st_mtime_ns
        r = run(tool, "pack", "--update", tree, a)
        check(r.returncode == 0 and os.stat(a).st_mtime_ns == before, "pack --update of an unchanged tree")
        extra = os.path.join(tree, "d1", "added later.txt")
        with open(extra, "wb") as f:
            f.write(b"later")
        r = run(tool, "pack", "--update", tree, a)
        rows_after = parse_list(run(tool, "list", a).stdout)
        check(r.returncode == 0 and "d1/added later.txt" in rows_after, "pack --update of a changed tree")
        os.remove(extra)
        run(tool, "pack", tree, a)

        # Another block size.
        small = os.path.join(work, "small.tdist")
        r = run(tool, "pack", "--block-size", "1024", tree, small)
        check(r.returncode == 0, "pack --block-size 1024")
        check_reference_reads(small, files, key_text, 1024, "reference reading 1024-byte blocks")

        # The reference writes, vantrel-tdist reads: both byte orders.
        for big_endian in (False, True):
            what = "vantrel-tdist reading the reference's %s archive" % ("big-endian" if big_endian else "little-endian")
            b = os.path.join(work, "b%d.tdist" % big_endian)
            ref.write_archive(b, list(files.items()), key_text, BLOCK, big_endian)
            r = run(tool, "list", b)
            check(r.returncode == 0, what + ": list: " + r.stderr.decode())
            rows = parse_list(r.stdout)
            check({n: rows[n][0] for n in rows} == {n: len(d) for n, d in files.items()}, what + ": sizes")
            out = os.path.join(work, "out-b%d" % big_endian)
            r = run(tool, "extract", b, out)
            check(r.returncode == 0, what + ": extract: " + r.stderr.decode())
            check(read_tree(out) == files, what + ": entry for entry")

        # Failures: not an archive, another key text.
        r = run(tool, "list", os.path.join(tree, "distdata", "leveldata.txt"))
        check(r.returncode != 0 and b"is not a tdist archive" in r.stderr, "a text file is no archive")
        wrong = os.path.join(work, "wrong.tdist")
        ref.write_archive(wrong, [("x", b"y")], b"k" * 40)
        r = run(tool, "list", wrong)
        check(r.returncode != 0 and b"tdist file header 0 corrupt" in r.stderr, "another key text is refused")
        check(key_text not in r.stderr and key_text not in r.stdout, "the key text is never printed")
        r = run(tool, "cat", a, "no/such/file")
        check(r.returncode != 0 and b"no/such/file" in r.stderr, "cat of a missing entry fails")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())

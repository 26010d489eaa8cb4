#!/usr/bin/env python3
"""An independent reader and writer of the tdist archive format.

Written from the format's description alone, to check that vantrel-tdist and
this implementation read each other's archives entry for entry.

    tdist_reference.py --key-file FILE list ARCHIVE
    tdist_reference.py --key-file FILE extract ARCHIVE DIR
    tdist_reference.py --key-file FILE pack [--block-size N] [--big-endian] DIR ARCHIVE

The key file holds the archive key text as hexadecimal digits.
"""

import argparse
import gzip
import hashlib
import os
import struct
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms

try:  # newer releases keep CFB among the "decrepit" modes
    from cryptography.hazmat.decrepit.ciphers.modes import CFB
except ImportError:
    from cryptography.hazmat.primitives.ciphers.modes import CFB

MAGIC = 0x54443120
MAGIC_SWAPPED = 0x20314454
ENTRY_SIZE = 168
HEADER_SIZE = 200
MANIFEST = "~manifest~"
NONE, GZIP, BZIP2 = 0, 1, 2
COMPRESSION_NAMES = {NONE: "NONE", GZIP: "GZIP", BZIP2: "BZIP2"}
ARCHIVE_ID = bytes(range(0xA0, 0xB0))


class FormatError(Exception):
    pass


def derive_key_bytes(text, n):
    digest = hashlib.sha1(text).digest()
    return bytes(digest[i % 20] for i in range(n))


def cfb(key_text, name, data, encrypt):
    key = derive_key_bytes(key_text, 16)
    iv = derive_key_bytes(name.encode("latin-1"), 16)
    cipher = Cipher(algorithms.AES(key), CFB(iv))
    op = cipher.encryptor() if encrypt else cipher.decryptor()
    return op.update(data) + op.finalize()


class Entry:
    FIELDS = "<I128s20sIIIB3s"  # little-endian; '>' for big-endian records

    def __init__(self, name, digest, size, compressed_size, first_block, compression):
        self.name = name
        self.digest = digest
        self.size = size
        self.compressed_size = compressed_size
        self.first_block = first_block
        self.compression = compression

    @classmethod
    def parse(cls, raw, index):
        magic_le = struct.unpack_from("<I", raw, 0)[0]
        if magic_le == MAGIC:
            order = "<"
        elif magic_le == MAGIC_SWAPPED:
            order = ">"
        else:
            raise FormatError("record %d has a bad magic number" % index)
        _, name, digest, size, csize, first, comp, _ = struct.unpack(order + cls.FIELDS[1:], raw)
        if b"\0" not in name:
            raise FormatError("record %d has no name terminator" % index)
        return cls(name.split(b"\0", 1)[0].decode("latin-1"), digest, size, csize, first, comp)

    def pack(self, big_endian=False):
        order = ">" if big_endian else "<"
        name = self.name.encode("latin-1")
        if len(name) > 127:
            raise FormatError("name too long: %r" % self.name)
        return struct.pack(order + self.FIELDS[1:], MAGIC, name, self.digest, self.size,
                           self.compressed_size, self.first_block, self.compression, b"\0\0\0")


class Archive:
    def __init__(self, data, key_text):
        self.data = data
        self.key_text = key_text
        if len(data) < HEADER_SIZE:
            raise FormatError("archive shorter than its header")
        magic, magic2 = struct.unpack_from("<I", data, 0)[0], struct.unpack_from("<I", data, 196)[0]
        if magic == MAGIC and magic2 == MAGIC:
            order = "<"
        elif magic == MAGIC_SWAPPED and magic2 == MAGIC_SWAPPED:
            order = ">"
        else:
            raise FormatError("bad header magic numbers")
        self.block_size, self.file_count = struct.unpack_from(order + "II", data, 4)
        self.manifest = Entry.parse(data[12:180], -1)
        self.archive_id = data[180:196]
        if self.block_size < HEADER_SIZE:
            raise FormatError("block size below 200")
        if len(data) % self.block_size:
            raise FormatError("archive is not a whole number of blocks")
        if self.manifest.size != self.file_count * ENTRY_SIZE:
            raise FormatError("manifest size does not match the file count")
        self.entries = []
        if self.file_count:
            directory = self.read(self.manifest, MANIFEST)
            for i in range(self.file_count):
                self.entries.append(Entry.parse(directory[i * ENTRY_SIZE:(i + 1) * ENTRY_SIZE], i))

    def read(self, entry, iv_name=None):
        start = entry.first_block * self.block_size
        stored = self.data[start:start + entry.compressed_size]
        if len(stored) != entry.compressed_size:
            raise FormatError("entry %r runs past the end of the archive" % entry.name)
        plain = cfb(self.key_text, iv_name or entry.name, stored, encrypt=False)
        if entry.compression == GZIP:
            plain = gzip.decompress(plain)
        elif entry.compression != NONE:
            raise FormatError("compression type %d" % entry.compression)
        if len(plain) != entry.size:
            raise FormatError("entry %r holds %d bytes, not %d" % (entry.name, len(plain), entry.size))
        return plain

    def directory_digest_expected(self):
        return hashlib.sha1(b"".join(e.digest for e in self.entries)).digest()


def canonical_name(relative):
    name = relative.replace(os.sep, "/").lower()
    parts = [p for p in name.split("/") if p not in ("", ".")]
    if not parts or ".." in parts:
        raise FormatError("cannot store %r" % relative)
    return "/".join(parts)


def write_archive(path, files, key_text, block_size=4096, big_endian=False):
    """files: iterable of (canonical name, bytes). Lays out block 0, the files
    in name order, then the directory."""
    out = bytearray(block_size)

    def put(stored):
        first = len(out) // block_size
        out.extend(stored)
        out.extend(b"\0" * (-len(out) % block_size))
        return first

    entries = []
    for name, plain in sorted(files, key=lambda f: f[0].encode("latin-1")):
        compression = GZIP if len(plain) > block_size else NONE
        body = gzip.compress(plain, compresslevel=6, mtime=0) if compression == GZIP else plain
        stored = cfb(key_text, name, body, encrypt=True)
        first = put(stored) if stored else 0
        entries.append(Entry(name, hashlib.sha1(plain).digest(), len(plain), len(stored), first, compression))

    if entries:
        directory = b"".join(e.pack(big_endian) for e in entries)
        compression = GZIP if len(directory) > block_size else NONE
        body = gzip.compress(directory, compresslevel=6, mtime=0) if compression == GZIP else directory
        stored = cfb(key_text, MANIFEST, body, encrypt=True)
        first = put(stored)
        reserved_end = (first + -(-len(directory) // block_size)) * block_size
        if len(out) < reserved_end:
            out.extend(b"\0" * (reserved_end - len(out)))
        digest = hashlib.sha1(b"".join(e.digest for e in entries)).digest()
        manifest = Entry(MANIFEST, digest, len(directory), len(stored), first, compression)
    else:
        manifest = Entry(MANIFEST, b"\0" * 20, 0, 0, 0, NONE)

    order = ">" if big_endian else "<"
    header = (struct.pack(order + "III", MAGIC, block_size, len(entries)) + manifest.pack(big_endian)
              + ARCHIVE_ID + struct.pack(order + "I", MAGIC))
    assert len(header) == HEADER_SIZE
    out[0:HEADER_SIZE] = header
    with open(path, "wb") as f:
        f.write(out)


def tree_files(root):
    files = []
    for dirpath, _, names in os.walk(root):
        for n in names:
            full = os.path.join(dirpath, n)
            with open(full, "rb") as f:
                files.append((canonical_name(os.path.relpath(full, root)), f.read()))
    return files


def read_key(path):
    with open(path) as f:
        return bytes.fromhex(f.read().strip())


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--key-file", required=True)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("list")
    p.add_argument("archive")
    p = sub.add_parser("extract")
    p.add_argument("archive")
    p.add_argument("dir")
    p = sub.add_parser("pack")
    p.add_argument("--block-size", type=int, default=4096)
    p.add_argument("--big-endian", action="store_true")
    p.add_argument("dir")
    p.add_argument("archive")
    args = parser.parse_args(argv)
    key_text = read_key(args.key_file)
    try:
        if args.command == "pack":
            write_archive(args.archive, tree_files(args.dir), key_text, args.block_size, args.big_endian)
            return 0
        with open(args.archive, "rb") as f:
            archive = Archive(f.read(), key_text)
        for e in archive.entries:
            if args.command == "list":
                print("%s\t%d\t%d\t%d\t%s" % (e.name, e.size, e.compressed_size, e.first_block,
                                              COMPRESSION_NAMES.get(e.compression, "?")))
            else:
                target = os.path.join(args.dir, *e.name.split("/"))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(archive.read(e))
        return 0
    except (FormatError, OSError, zlib.error, gzip.BadGzipFile) as e:
        print("tdist_reference: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

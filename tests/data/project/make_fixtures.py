#!/usr/bin/env python3
"""Writes the archive fixtures of the project storage tests from the byte layout alone (hashlib, zlib),
independently of the C++ writer. Run from this folder: python3 make_fixtures.py"""
import hashlib
import struct
import zlib


def swap(data):
    return bytes(((b << 4) | (b >> 4)) & 0xFF for b in data)


def archive(entries, table_offset=None, raw_table=None, padding=b""):
    """entries: list of (name, data, scrambled, deleted)."""
    body = padding
    table = b""
    offset = 46 + len(padding)
    for name, data, scrambled, deleted in entries:
        stored = swap(data) if scrambled else data
        crc = zlib.crc32(stored) & 0xFFFFFFFF
        name_bytes = name if isinstance(name, bytes) else name.encode("cp1251")
        table += struct.pack("<Q", len(name_bytes)) + name_bytes + struct.pack("<Q", offset)
        table += struct.pack(">I", crc) + bytes([scrambled, deleted])
        body += stored
        offset += len(stored)
    if raw_table is not None:
        table = raw_table
    stored_table = swap(table)
    digest = hashlib.sha256(stored_table).digest()
    toff = 46 + len(body) if table_offset is None else table_offset
    return b"mpp025" + digest + struct.pack("<Q", toff) + body + stored_table


MODEL = b"model car;\r\n"
FRAME = bytes(range(40))
INFO = b"car.mlr"

golden = {
    "empty.mpp": archive([]),
    "one_entry.mpp": archive([("car/PROJECT/car.mlr", MODEL, 0, 0)]),
    "mixed.mpp": archive([
        ("car/PROJECT/car.mlr", MODEL, 1, 0),
        ("car/RESULTS/0", FRAME, 0, 0),
        ("car/INFO/project.info", INFO, 1, 0),
    ]),
}
for name, data in golden.items():
    open(name, "wb").write(data)

base = golden["mixed.mpp"]
data_end = 46 + len(MODEL) + len(FRAME) + len(INFO)


def flip(data, pos):
    b = bytearray(data)
    b[pos] ^= 0x01
    return bytes(b)


def record(name, offset, crc=b"\0\0\0\0", scrambled=0, deleted=0):
    return struct.pack("<Q", len(name)) + name + struct.pack("<Q", offset) + crc + bytes([scrambled, deleted])


damaged = {
    "flipped_data.mpp": flip(base, 50),
    "flipped_table.mpp": flip(base, data_end + 3),
    "flipped_magic.mpp": flip(base, 2),
    "truncated_header.mpp": base[:30],
    "truncated_table.mpp": base[:-5],
    "truncated_data.mpp": base[: data_end - 10],
    "offset_beyond_file.mpp": archive([("a/PROJECT/x", MODEL, 0, 0)], table_offset=10 ** 6),
    "offset_inside_header.mpp": archive([("a/PROJECT/x", MODEL, 0, 0)], table_offset=20),
    "offset_huge.mpp": archive([("a/PROJECT/x", MODEL, 0, 0)], table_offset=2 ** 64 - 1),
    # Tables whose digest is right but whose records are not.
    "decreasing_offsets.mpp": archive([], raw_table=record(b"a/PROJECT/x", 56) + record(b"a/PROJECT/y", 50), padding=bytes(20)),
    "entry_beyond_table.mpp": archive([], table_offset=46, raw_table=record(b"a/PROJECT/x", 500)),
    "entry_inside_header.mpp": archive([], table_offset=46, raw_table=record(b"a/PROJECT/x", 10)),
    "name_length_huge.mpp": archive([], table_offset=46, raw_table=struct.pack("<Q", 2 ** 64 - 3) + b"x" * 30),
    "chopped_record.mpp": archive([], table_offset=46, raw_table=record(b"a/PROJECT/x", 46)[:-1]),
    "name_dotdot.mpp": archive([(b"a/PROJECT/../../../escape", MODEL, 0, 0)]),
    "name_absolute.mpp": archive([(b"/etc/escape", MODEL, 0, 0)]),
    "name_backslash.mpp": archive([(b"a/PROJECT/..\\x", MODEL, 0, 0)]),
    "name_colon.mpp": archive([(b"a/PROJECT/c:x", MODEL, 0, 0)]),
    "name_control.mpp": archive([(b"a/PROJECT/x\ny", MODEL, 0, 0)]),
    "name_empty.mpp": archive([(b"", MODEL, 0, 0)]),
    "name_dot_folder.mpp": archive([(b"./PROJECT/x", MODEL, 0, 0)]),
}
for name, data in damaged.items():
    open("damaged/" + name, "wb").write(data)

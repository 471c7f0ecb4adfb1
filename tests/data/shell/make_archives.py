#!/usr/bin/env python3
"""Writes the packed-project fixtures of the command-line tests from the archive's byte layout alone
(hashlib, zlib), independently of the C++ reader. Run from this folder: python3 make_archives.py"""
import hashlib
import struct
import zlib


def swap(data):
    return bytes(((b << 4) | (b >> 4)) & 0xFF for b in data)


def archive(entries):
    """entries: list of (name, data, scrambled)."""
    body = b""
    table = b""
    offset = 46
    for name, data, scrambled in entries:
        stored = swap(data) if scrambled else data
        crc = zlib.crc32(stored) & 0xFFFFFFFF
        name_bytes = name.encode("cp1251")
        table += struct.pack("<Q", len(name_bytes)) + name_bytes + struct.pack("<Q", offset)
        table += struct.pack(">I", crc) + bytes([scrambled, 0])
        body += stored
        offset += len(stored)
    stored_table = swap(table)
    digest = hashlib.sha256(stored_table).digest()
    return b"mpp025" + digest + struct.pack("<Q", 46 + len(body)) + body + stored_table


good = archive([
    ("pendulum/PROJECT/pendulum.mlr", b"scalar b = 2;\r\nscalar c = b * 3;\r\n", 1),
    ("pendulum/INFO/project.info", b"pendulum.mlr", 1),
])
open("pendulum.mpp", "wb").write(good)
# Cut short inside the contents table, as an interrupted copy leaves it.
open("pendulum_truncated.mpp", "wb").write(good[:len(good) - 20])
# One bit of the model's bytes flipped: the contents table no longer vouches for them.
damaged = bytearray(good)
damaged[50] ^= 0x01
open("pendulum_damaged.mpp", "wb").write(bytes(damaged))

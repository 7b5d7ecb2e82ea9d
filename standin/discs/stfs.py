"""Writes Xbox 360 packages (STFS), unsigned.

Blocks get their places by walking the package from front to back, where the launcher's reader
uses a closed formula: the two share nothing.
"""

import hashlib
import io
import itertools
import struct

BLOCK = 4096
FAN_OUT = 170
END_OF_CHAIN = 0xFFFFFF
ROOT = -1
CONSECUTIVE, DIRECTORY = 0x40, 0x80
_IN_USE = 0x80


def _little24(value):
    return value.to_bytes(3, "little")


class Package:
    """A package being filled. `copies` is how many times each hash table is kept (1 or 2)."""

    def __init__(self, copies=1, magic=b"LIVE", header_size=0xAD0E):
        self._copies = copies
        self._magic = magic
        self._header_size = header_size
        self._records = []
        self._folders = {"": ROOT}
        self._blocks = {}

    def add(self, path, data, blocks=None):
        """Adds a file with its folders: consecutively, or chained through the given blocks."""
        folder, _, name = path.rpartition("/")
        self.add_file(name, self._folder(folder), data, blocks)

    def add_file(self, name, parent, data, blocks=None):
        flags = 0 if blocks else CONSECUTIVE
        blocks = self._store(data, blocks)
        self.add_record(name, flags, parent, len(data), blocks[0] if blocks else 0, len(blocks))

    def add_record(self, name, flags, parent, size=0, first_block=0, block_count=0):
        """Adds a file-table record as it is given, sound or not; returns its index."""
        name = name.encode()
        counts = _little24(block_count) * 2 + _little24(first_block)
        fields = (name, flags | len(name), counts, parent, size)
        self._records.append(struct.pack(">40sB9shI8x", *fields))
        return len(self._records) - 1

    def link(self, block, successor):
        """Makes a stored block's hash entry name another successor, as in a damaged package."""
        self._blocks[block] = (self._blocks[block][0], successor)

    def write(self, stream, table_blocks=None, claimed_table_blocks=None):
        """Finishes the package. With `claimed_table_blocks` its file table's chain is a loop."""
        table = self._store(b"".join(self._records), table_blocks)
        if claimed_table_blocks:
            self._blocks[table[-1]] = (self._blocks[table[-1]][0], table[0])
        stream.write(self._header(table[0] if table else 0, claimed_table_blocks or len(table)))
        for group in range(max(self._blocks, default=-1) // FAN_OUT + 1):
            self._write_group(stream, group)

    def to_bytes(self, **options):
        stream = io.BytesIO()
        self.write(stream, **options)
        return stream.getvalue()

    def _folder(self, path):
        if path not in self._folders:
            parent, _, name = path.rpartition("/")
            self._folders[path] = self.add_record(name, DIRECTORY, self._folder(parent))
        return self._folders[path]

    def _store(self, data, blocks):
        pieces = [data[start : start + BLOCK] for start in range(0, len(data), BLOCK)]
        blocks = list(blocks or self._free_run(len(pieces)))
        assert len(blocks) == len(pieces) and self._blocks.keys().isdisjoint(blocks)
        for block, piece, successor in zip(blocks, pieces, blocks[1:] + [END_OF_CHAIN]):
            self._blocks[block] = (piece.ljust(BLOCK, b"\0"), successor)
        return blocks

    def _free_run(self, length):
        runs = (range(start, start + length) for start in itertools.count())
        return next(run for run in runs if self._blocks.keys().isdisjoint(run))

    def _header(self, first_table_block, table_block_count):
        signed_part = struct.pack(">4s552s276sI", self._magic, b"", b"", self._header_size)
        metadata = bytes(53)
        descriptor = struct.pack("<BxBH", 0x24, self._copies == 1, table_block_count)
        header = signed_part + metadata + descriptor + _little24(first_table_block)
        return header.ljust(self._header_size + -self._header_size % BLOCK, b"\0")

    def _write_group(self, stream, group):
        stream.seek(_upper_tables_before(group) * self._copies * BLOCK, io.SEEK_CUR)
        numbers = range(group * FAN_OUT, min((group + 1) * FAN_OUT, max(self._blocks) + 1))
        stream.write(b"".join(map(self._hash_entry, numbers)).ljust(BLOCK, b"\0"))
        # The second copy is stale, so a reader that takes it goes astray.
        stream.write(b"\xee" * BLOCK * (self._copies - 1))
        for number in numbers:
            if number in self._blocks:
                stream.write(self._blocks[number][0])
            else:
                stream.seek(BLOCK, io.SEEK_CUR)

    def _hash_entry(self, number):
        if number not in self._blocks:
            return bytes(24)
        data, successor = self._blocks[number]
        return hashlib.sha1(data).digest() + bytes([_IN_USE]) + successor.to_bytes(3, "big")


def _upper_tables_before(group):
    """A level's first table appears once the level below needs its second."""
    if group == 1:
        return 1
    if group == FAN_OUT:
        return 2
    return int(group > 0 and group % FAN_OUT == 0)

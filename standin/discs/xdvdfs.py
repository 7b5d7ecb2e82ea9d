"""Writes Xbox disc images (XDVDFS).

Written from the format alone: it shares nothing with the launcher's reader, which it tests.
"""

import struct
from dataclasses import dataclass
from pathlib import Path

SECTOR = 2048
DESCRIPTOR_SECTOR = 32
MAGIC = b"MICROSOFT*XBOX*MEDIA"
ARCHIVE, DIRECTORY = 0x20, 0x10

# Where the game partition starts in a bare image and in the three kinds of whole-disc dumps.
BARE, XGD3, XGD2, XGD1 = 0, 0x2080000, 0xFD90000, 0x18300000


@dataclass
class Node:
    """One directory entry."""

    name: str
    sector: int
    size: int
    attributes: int = ARCHIVE

    def pack(self, left=0, right=0):
        name = self.name.encode()
        fields = (left, right, self.sector, self.size, self.attributes, len(name))
        packed = struct.pack("<HHIIBB", *fields) + name
        return packed + b"\xff" * (-len(packed) % 4)


def directory_table(nodes):
    """The nodes as a balanced search tree, padded with filler as a mastered disc is."""
    table = bytearray()

    def place(run):
        if not run:
            return 0
        middle = len(run) // 2
        length = len(run[middle].pack())
        if len(table) % SECTOR + length > SECTOR:
            table.extend(b"\xff" * (-len(table) % SECTOR))
        start = len(table)
        table.extend(bytes(length))
        links = place(run[:middle]), place(run[middle + 1 :])
        table[start : start + length] = run[middle].pack(*links)
        return start // 4

    place(sorted(nodes, key=lambda node: node.name.upper()))
    return bytes(table + b"\xff" * (-len(table) % SECTOR))


class Volume:
    """A volume being laid out, one extent after the other. Unused space stays a hole."""

    def __init__(self, stream, base=BARE):
        self._stream = stream
        self._base = base
        self.next_sector = DESCRIPTOR_SECTOR + 1

    def store(self, content):
        """Appends bytes, or an iterable of them; returns (sector, size)."""
        sector = self.next_sector
        self._seek(sector)
        pieces = [content] if isinstance(content, bytes) else content
        size = sum(self._stream.write(piece) for piece in pieces)
        self.next_sector += -(-size // SECTOR)
        return sector, size

    def store_tree(self, files):
        """Appends {path: content} and its directory tables; returns the top table's extent."""
        nodes, folders = [], {}
        for path, content in files.items():
            name, _, rest = path.partition("/")
            if rest:
                folders.setdefault(name, {})[rest] = content
            else:
                nodes.append(Node(name, *self.store(content)))
        for name, children in folders.items():
            nodes.append(Node(name, *self.store_tree(children), DIRECTORY))
        return self.store(directory_table(nodes))

    def describe(self, root_sector, root_size):
        self._seek(DESCRIPTOR_SECTOR)
        head = MAGIC + struct.pack("<II", root_sector, root_size)
        self._stream.write(head.ljust(SECTOR - len(MAGIC), b"\0") + MAGIC)

    def _seek(self, sector):
        self._stream.seek(self._base + sector * SECTOR)


def write_image(path, files, base=BARE):
    """Writes {path: content} as a disc image whose volume starts at byte `base`."""
    with Path(path).open("wb") as stream:
        volume = Volume(stream, base)
        volume.describe(*volume.store_tree(files))

"""Reads a stored archive back with Python's own ZIP reader and checks each member against the
packed folder: python3 read_zip.py <archive> <folder> <name prefix>.

Prints "members <count>", then a line for each member: its name, external attributes, size, and
"ok" or the checks that it fails.
"""

import struct
import sys
import zipfile
import zlib
from pathlib import Path

LOCAL_HEADER = struct.Struct("<IHHHHHIIIHH")


def problems(archive, raw, info, folder, prefix):
    path = folder / info.filename.removeprefix(prefix)
    data = b"" if info.is_dir() else path.read_bytes()
    checks = {
        "stored": info.compress_type == zipfile.ZIP_STORED,
        "date": info.date_time == (2026, 1, 1, 0, 0, 0),
        "made on unix": (info.create_system, info.create_version) == (3, 20),
        "version": info.extract_version == 20,
        "flags": info.flag_bits == 0,
        "no extra": info.extra == b"" and info.comment == b"",
        "crc": info.CRC == zlib.crc32(data),
        "data": info.is_dir() or archive.read(info) == data,
        "local header": LOCAL_HEADER.unpack_from(raw, info.header_offset) == (
            0x04034B50, 20, 0, 0, 0, 0x5C21, info.CRC, len(data), len(data),
            len(info.filename.encode()), 0),
    }
    return [name for name, passed in checks.items() if not passed]


def main(archive_path, folder, prefix):
    raw = Path(archive_path).read_bytes()
    with zipfile.ZipFile(archive_path) as archive:
        print("members", len(archive.infolist()), "comment", len(archive.comment))
        for info in archive.infolist():
            failed = problems(archive, raw, info, Path(folder), prefix)
            print(info.filename, f"{info.external_attr:08X}", info.file_size,
                  ", ".join(failed) or "ok")


main(*sys.argv[1:])

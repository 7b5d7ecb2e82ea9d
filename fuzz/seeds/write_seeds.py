"""Writes the seeds that need none of the host's code, into one folder for each fuzzer."""

import io
import random
import sys
from pathlib import Path

import stfs
import xdvdfs
from game_discs import GameDiscs, write_folder

FRAME_SEEDS = 30


def disc_images():
    trees = {"flat": {"default.xex": b"XEX2", "b": b""}, "nested": {"a/b/c": b"", "a/d": b"", "e": b""}}
    for kind, (name, files) in enumerate(trees.items()):
        stream = io.BytesIO()
        volume = xdvdfs.Volume(stream)
        volume.describe(*volume.store_tree(files))
        yield name, bytes([kind]) + stream.getvalue()[xdvdfs.DESCRIPTOR_SECTOR * xdvdfs.SECTOR :]


def packages():
    for copies in 1, 2:
        package = stfs.Package(copies, header_size=0x400)
        package.add("maps/com1x.pqz", b"consecutive", None)
        package.add("a..b/chained", b"chained", [2])
        package.add_record("long", stfs.CONSECUTIVE, 0, 200 * stfs.BLOCK, 160, 200)
        package.add_record("looping", 0, stfs.ROOT, 2 * stfs.BLOCK, 1, 2)
        yield f"copies_{copies}", bytes([copies]) + package.to_bytes()
    for name, size, blocks in ("round_again", 6 * stfs.BLOCK, 6), ("endless", 2**32 - 1, 2**20):
        package = stfs.Package(header_size=0x400)
        package.add("four blocks", bytes(4 * stfs.BLOCK), [1, 2, 3, 4])
        package.link(4, 1)
        package.add_record("looping", 0, stfs.ROOT, size, 1, blocks)
        yield name, bytes([1]) + package.to_bytes()


def release_lists():
    discs = GameDiscs({"default.xex": b"a"}, {"update.pqz": b"b"}, {"4A4B": {"maps/a b": b""}})
    yield "whole", discs.release_list({"sarn_init.cpp": b"c"}).encode()


def resume_files():
    yield "two_files", f"{'a' * 64} 5 /game/default.xex\r\n{'b' * 64} 0 /game/a b\r\n".encode()


def frames():
    for number in range(FRAME_SEEDS):
        yield str(number), random.Random(number).randbytes(600)


def modules():
    head, _, rest = Path(__file__).with_name("int64.spvasm").read_text().partition("; each\n")
    operations, _, tail = rest.partition("; end\n")
    for number, operation in enumerate(operations.split("\n\n")):
        yield f"operation_{number}", f"{head}{operation}\n{tail}".encode()


if __name__ == "__main__":
    fuzzers = {
        "disc_image": disc_images,
        "package": packages,
        "release_list": release_lists,
        "resume_file": resume_files,
        "frames_windows": frames,
        "frames_android": frames,
        "lower_int64": modules,
    }
    for fuzzer, seeds in fuzzers.items():
        write_folder(Path(sys.argv[1], fuzzer), dict(seeds()))

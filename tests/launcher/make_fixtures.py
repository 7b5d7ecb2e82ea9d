"""Writes the discs and packages that the launcher's native tests read, into the given folder."""

import shutil
import struct
import sys
from pathlib import Path

import stfs
import xdvdfs
from game_discs import PACKAGE_NAMES, GameDiscs, filler, write_folder
from xdvdfs import DIRECTORY, Node

TREE = {
    "default.xex": filler("xex", 5000),
    "Audio/a.bin": filler("a", 2048),
    "audio.bin": b"",
    **{f"many/folders/file number {n}.bin": filler(n, n) for n in range(120)},
}


def write_raw_image(path, lay_out, base=xdvdfs.BARE):
    """lay_out(volume) stores whatever it likes and returns the root table's extent."""
    with path.open("wb") as stream:
        volume = xdvdfs.Volume(stream, base)
        volume.describe(*lay_out(volume))


def tables_that_refer_twice(volume):
    extent = volume.store(Node("leaf", 0, 0).pack())
    for _ in range(32):
        twins = [Node(name, *extent, DIRECTORY) for name in "ab"]
        extent = volume.store(xdvdfs.directory_table(twins))
    return extent


def tables_that_list_400_000_long_paths(volume):
    extent = volume.store(xdvdfs.directory_table([Node(f"file {n}", 0, 0) for n in range(50)]))
    for _ in range(3):
        folders = [Node("d" * 80 + str(n), *extent, DIRECTORY) for n in range(20)]
        extent = volume.store(xdvdfs.directory_table(folders))
    return extent


def table_with_stray_links(volume):
    looping, outside = Node("aa", 0, 0).pack(right=4), Node("bb", 0, 0).pack(left=4, right=9)
    return volume.store(looping + outside + bytes(17))


def name_at_the_table_end(missing_bytes):
    def lay_out(volume):
        sector, size = volume.store(Node("ab", 0, 0).pack())
        return sector, size - missing_bytes

    return lay_out


def file_at_the_image_end(excess_bytes):
    def lay_out(volume):
        root = volume.store(Node("last", volume.next_sector + 1, 10 + excess_bytes).pack())
        volume.store(bytes(10))
        return root

    return lay_out


def write_images(out):
    write_folder(out / "tree", TREE)
    for base in xdvdfs.BARE, xdvdfs.XGD3, xdvdfs.XGD2, xdvdfs.XGD1:
        xdvdfs.write_image(out / f"tree_{base:X}.iso", TREE, base)
    for depth in 32, 33:
        xdvdfs.write_image(out / f"depth_{depth}.iso", {"d/" * depth + "f": b"deep"})
    write_raw_image(out / "refer_twice.iso", tables_that_refer_twice)
    write_raw_image(out / "vast.iso", tables_that_list_400_000_long_paths, xdvdfs.XGD2)
    write_raw_image(out / "stray_links.iso", table_with_stray_links)
    write_raw_image(out / "filler.iso", lambda volume: volume.store(b"\xff" * xdvdfs.SECTOR))
    for extra in 0, 1:
        write_raw_image(out / f"name_end_{extra}.iso", name_at_the_table_end(extra))
        write_raw_image(out / f"file_end_{extra}.iso", file_at_the_image_end(extra))


def write_packages(out):
    chain = [170, 169, 28900, 28899, 29071, 171, 3]
    members = {
        "a/b/chained": filler("chained", 6 * stfs.BLOCK + 1),
        "a/across the tables": filler("run", 200 * stfs.BLOCK + 7),
        **{f"file {n}": filler(n, n * 100) for n in range(70)},
    }
    write_folder(out / "members", members)
    for copies in 1, 2:
        package = stfs.Package(copies, b"CON " if copies == 2 else b"LIVE", header_size=0x971A)
        for path, data in members.items():
            package.add(path, data, chain if path.endswith("chained") else None)
        with (out / f"members_{copies}.pkg").open("wb") as stream:
            package.write(stream, table_blocks=[900, 700])

    def small(name, alter, **options):
        package = stfs.Package()
        package.add("good", bytes(5000))
        alter(package)
        (out / name).write_bytes(package.to_bytes(**options))

    def add_odd_records(package):
        package.add_record("truncated", 0, stfs.ROOT, size=5000, block_count=1)
        package.add_record("outside", stfs.CONSECUTIVE, 999, 10, first_block=9000, block_count=1)
        package.add_record("x", 0, package.add_record("o", stfs.DIRECTORY, parent=3))
        package.add_record("", 0, stfs.ROOT)
        package.add_record("after the end", 0, stfs.ROOT)

    def add_a_loop(package):
        package.add("four blocks", bytes(4 * stfs.BLOCK), [5, 6, 7, 8])
        package.link(8, 5)
        package.add_record("looping", 0, stfs.ROOT, size=10 * stfs.BLOCK, first_block=6,
                           block_count=10)

    small("odd_records.pkg", add_odd_records)
    small("looping_member.pkg", add_a_loop)
    small("huge_member.pkg", lambda package: package.add_record(
        "huge", 0, stfs.ROOT, size=2**32 - 1, first_block=0, block_count=2**20))
    small("looping_table.pkg", lambda _: None, claimed_table_blocks=0xFFFF)
    small("table_block_chained_to_itself.pkg", lambda _: None, claimed_table_blocks=3)

    def add_endless_paths(package):
        # A folder that is its own parent makes each of its files 64 names deep: 4 KiB a path,
        # some 70 MB in all.
        folder = package.add_record("f" * 63, stfs.DIRECTORY, parent=1)
        for n in range(17000):
            package.add_record(f"{n:063}", 0, folder)

    small("endless_paths.pkg", add_endless_paths)
    # Members that claim the package's whole length, and one byte more, in a single block.
    def claiming(size):
        return lambda package: package.add_record("claims", 0, stfs.ROOT, size=size, block_count=1)

    small("beyond_the_package.pkg", claiming(0))
    capacity = len((out / "beyond_the_package.pkg").read_bytes()) // stfs.BLOCK * stfs.BLOCK
    small("whole_package_member.pkg", claiming(capacity))
    small("beyond_the_package.pkg", claiming(capacity + 1))
    small("escaping.pkg", lambda package: package.add("..\\..\\x", b"payload"))
    small("unlisted.pkg", lambda _: None)
    whole = (out / "unlisted.pkg").read_bytes()
    (out / "huge_header.pkg").write_bytes(whole[:0x340] + struct.pack(">I", 2**32 - 1) + whole[0x344:])


def write_game(out):
    discs = GameDiscs.around(b"an executable")
    discs.write_images(out)
    discs.write_folders(out)
    write_folder(out / "parts", discs.part_files())
    for name, members in ("empty_table.pkg", {}), (
            "unlisted_member.pkg", {**discs.packages[PACKAGE_NAMES[1]], "good": bytes(5000)}):
        package = stfs.Package()
        for path, content in members.items():
            package.add(path, content)
        (out / name).write_bytes(package.to_bytes())
    # Each holds every listed member and one more that Windows would write to a listed one's file.
    listed = discs.packages[PACKAGE_NAMES[1]]
    for number, members in enumerate([{**listed, "PART.PQZ": b"other"},
                                      {**listed, "part.pqz.": b"other"},
                                      {**listed, "Maps/Empty ": b"other"},
                                      {"part.pqz.part": b"other", **listed}]):
        package = stfs.Package()
        for path, content in members.items():
            package.add(path, content)
        (out / f"shared_file_{number}.pkg").write_bytes(package.to_bytes())
    package = stfs.Package()
    for path, content in listed.items():
        package.add(path, bytes(len(content)))
    (out / "zeroed_members.pkg").write_bytes(package.to_bytes())
    package = stfs.Package()
    for path, content in listed.items():
        package.add(path, content)
    package.add_record("line\nbreak", 0, stfs.ROOT, size=5000, block_count=1)
    (out / "broken_member.pkg").write_bytes(package.to_bytes())
    names = "sarn_init.cpp", "sarn_recomp.0.cpp", "sarn_recomp.1.cpp", "sarn_recomp.h"
    generated = {name: name.encode() for name in names}
    write_folder(out / "generated", generated)
    (out / "expected.txt").write_text(discs.release_list(generated))


if __name__ == "__main__":
    folder = Path(sys.argv[1])
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    write_images(folder)
    write_packages(folder)
    write_game(folder)

"""The synthetic game's two discs and title update, and the release list that describes them."""

import hashlib
import random
from dataclasses import dataclass, field
from pathlib import Path

import stfs
import xdvdfs

CONTENT_FOLDER = "content/0000000000000000/4A4B0C13/00000002"
PACKAGE_NAMES = [f"4A4B0C130000000{digit}" for digit in range(4)]

# Out of order and across the hash tables that follow block 169.
_CHAINED_FILE = "maps/chained.pqz"
_CHAINED_BLOCKS = [168, 171, 169, 170, 175, 172]


def filler(name, size):
    """Bytes that depend on the name alone."""
    return random.Random(name).randbytes(size)


def _fillers(prefix, sizes):
    return {path: filler(prefix + path, size) for path, size in sizes.items()}


def write_folder(folder, files):
    for path, content in files.items():
        target = Path(folder, path)
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(content)


@dataclass
class GameDiscs:
    """What is on the discs, as {path: bytes} tables that a test may alter before writing."""

    disc2: dict
    update: dict
    packages: dict
    unlisted: dict = field(default_factory=lambda: {"$SystemUpdate/su.bin": b"not copied"})

    @classmethod
    def around(cls, executable):
        """The discs of a game whose default.xex is `executable`."""
        disc2 = {"xbox360b.pqz": 9 << 20, "audio_rel.pqz": 300_001, "movies/intro one.bik": 70_000}
        package = {_CHAINED_FILE: 5 * stfs.BLOCK + 904, "part.pqz": 800_000, "maps/empty": 0}
        return cls(
            disc2={"default.xex": executable, **_fillers("disc2/", disc2)},
            update=_fillers("update/", {"default.xexp": 20_000, "update.pqz": 150_000}),
            packages={name: _fillers(name, package) for name in PACKAGE_NAMES},
        )

    def disc1_files(self):
        files = {"default.xex": b"the installer disc's own program"}
        for index, (name, members) in enumerate(self.packages.items()):
            package = stfs.Package(copies=1 + index % 2, magic=b"PIRS")
            for path, content in members.items():
                package.add(path, content, _CHAINED_BLOCKS if path == _CHAINED_FILE else None)
            files[f"{CONTENT_FOLDER}/{name}"] = package.to_bytes()
        return files

    def update_files(self):
        return {f"disc002/{name}": content for name, content in self.update.items()}

    def write_images(self, folder):
        """Writes disc1.iso, disc2.iso and title_update; returns their paths in that order."""
        disc1, disc2, update = _picks(folder, "disc1.iso", "disc2.iso", "title_update")
        xdvdfs.write_image(disc1, self.disc1_files(), xdvdfs.BARE)
        xdvdfs.write_image(disc2, self.disc2 | self.unlisted, xdvdfs.XGD2)
        package = stfs.Package(copies=2)
        for path, content in self.update_files().items():
            package.add(path, content)
        update.write_bytes(package.to_bytes())
        return disc1, disc2, update

    def write_folders(self, folder):
        """Writes the three as extracted folders; returns their paths."""
        disc1, disc2, update = _picks(folder, "disc1", "disc2", "update")
        write_folder(disc1, self.disc1_files())
        write_folder(disc2, self.disc2 | self.unlisted)
        write_folder(update, self.update_files())
        return disc1, disc2, update

    def part_files(self):
        return {
            f"{name}/{path}": content
            for name, members in self.packages.items()
            for path, content in members.items()
        }

    def release_list(self, generated):
        """The text of expected.txt; `generated` is the code generator's output, {path: bytes}."""
        tables = {"disc2": self.disc2, "part": self.part_files(), "tu": self.update, "gen": generated}
        lines = ["# kind size sha256 path"]
        for kind, files in tables.items():
            for path, content in sorted(files.items()):
                lines.append(f"{kind} {len(content)} {hashlib.sha256(content).hexdigest()} {path}")
        return "\n".join(lines) + "\n"


def _picks(folder, *names):
    Path(folder).mkdir(parents=True, exist_ok=True)
    return [Path(folder, name) for name in names]

"""A private copy of what `./dev release` assembled, with its launcher running under Wine."""

import os
import shutil
import subprocess
import sys

import harness
from harness import windows_path

sys.path += [str(harness.ROOT / "standin/discs"), str(harness.ROOT / "standin/game")]
from game_discs import GameDiscs  # noqa: E402
from image import game_image  # noqa: E402

IMAGES = [harness.ROOT / "build/discs" / name for name in ("disc1.iso", "disc2.iso", "title_update")]
PACKAGES = "user/0000000000000000/4A4B0C13/00000002"


def released_discs():
    """The content of IMAGES, for a test to alter and write anew."""
    return GameDiscs.around(game_image())


class Release:
    def __init__(self, desktop, folder):
        self.desktop = desktop
        self.root = self.root_in(folder)
        self.data = self.root / "data"
        self.launcher = self.root / "sarn.recomp.launcher.exe"
        self.env = {"SARN_JOBS": "3"}
        shutil.copytree(harness.ROOT / "build/release", self.root)

    @staticmethod
    def root_in(folder):
        return folder / "My Games" / "Sarn recomp"

    def pick(self, disc1, disc2, update):
        self.data.mkdir(exist_ok=True)
        text = "".join(windows_path(path) + "\r\n" for path in (disc1, disc2, update))
        (self.data / "launcher.ini").write_bytes(text.encode("utf-8-sig"))

    def start(self, *arguments, through=()):
        """What the launcher and Wine print goes to output.txt beside the launcher's folder, where
        a failed test leaves it: Wine prints there why a program could not run or crashed."""
        with open(self.root.parent / "output.txt", "ab") as output:
            return self.desktop.start([*through, "wine", self.launcher, *arguments], env=self.env,
                                      stdout=output, stderr=subprocess.STDOUT)

    def run(self, option="--unattended", log="unattended.txt", **options):
        """Returns the exit code and what the run added to its log."""
        earlier = len(self.log(log))
        code = self.start(option, **options).wait(2 * harness.PATIENCE)
        return code, self.log(log)[earlier:]

    def install(self):
        code, log = self.run()
        assert code == 0 and log.endswith("\ndone\n"), log
        return log

    def failure(self, **options):
        """The message with which an install fails."""
        code, log = self.run(**options)
        assert code == 1, log
        return ("\n" + log).rpartition("\nerror: ")[2].removesuffix("\n")

    def log(self, name):
        path = self.data / "logs" / name
        return path.read_text(encoding="utf-8") if path.exists() else ""

    def game_files(self):
        """{path below the data folder: bytes} of all that was copied."""
        return {path.relative_to(self.data).as_posix(): path.read_bytes()
                for folder in ("game", "update", "user") for path in (self.data / folder).rglob("*")
                if path.is_file()}

    def wrap_compiler(self, script):
        """Runs a shell script in place of each compiler; $real is the compiler, $notes a folder."""
        notes = self.root.parent / "compiler"
        notes.mkdir()
        wrapper = notes / "clang++-19"
        wrapper.write_text(f"#!/bin/sh\nreal='{shutil.which(wrapper.name)}' notes='{notes}'\n{script}")
        wrapper.chmod(0o755)
        self.env["PATH"] = f"{notes}:{os.environ['PATH']}"
        return notes


def installed_files(discs):
    """What Release.game_files() is after an install from these discs."""
    return {
        **{f"game/{path}": content for path, content in discs.disc2.items()},
        **{f"{PACKAGES}/{path}": content for path, content in discs.part_files().items()},
        "game/default.xexp": discs.update["default.xexp"],
        "update/update.pqz": discs.update["update.pqz"],
    }

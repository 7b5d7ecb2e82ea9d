"""`./dev demo`: installs the synthetic game from its discs with the real launcher, and starts it.

With --screenshot the game runs only until it has been photographed.
"""

import pathlib
import shutil
import subprocess
import sys
import time

sys.path.append(str(pathlib.Path(__file__).resolve().parents[2] / "tests/system"))
from harness import ROOT, Screen, wait_for, windows_path  # noqa: E402

DEMO = ROOT / "build/demo"
GAME = DEMO / "Sarn"
DATA = GAME / "data"
DISCS = [ROOT / "build/discs" / name for name in ("disc1.iso", "disc2.iso", "title_update")]


def say(text):
    print("==", text, flush=True)


def fail(what, log):
    lines = log.read_text(errors="replace").splitlines()[-5:] if log.exists() else []
    sys.exit("\n".join([f"demo: {what}; the log is {log}", *lines]))


def launcher(*arguments):
    with open(DEMO / "wine.log", "ab") as log:
        return subprocess.Popen(["wine", GAME / "sarn.recomp.launcher.exe", *arguments],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log)


def install():
    say("Installing from the two discs and the title update")
    shutil.rmtree(DEMO, ignore_errors=True)
    shutil.copytree(ROOT / "build/release", GAME)
    DATA.mkdir()
    picks = "".join(windows_path(disc) + "\r\n" for disc in DISCS)
    (DATA / "launcher.ini").write_bytes(picks.encode("utf-8-sig"))

    log, shown, running = DATA / "logs/unattended.txt", 0, True
    process = launcher("--unattended")
    while running:
        time.sleep(0.2)
        running = process.poll() is None
        lines = log.read_text(errors="replace").split("\n")[:-1] if log.exists() else []
        for line in lines[shown:]:
            if line.startswith("stage: "):
                print("  ", line.removeprefix("stage: "), flush=True)
        shown = len(lines)
    if process.returncode != 0:
        fail("the install failed", log if log.exists() else DEMO / "wine.log")


def shaders_are_compiled():
    saved = list(DATA.glob("shader_cache/?s_*.bin"))
    return saved and all((DATA / "spirv" / f"{file.stem}.spv").exists() for file in saved)


def photograph(screen, window):
    say("Waiting for the game's shaders to be compiled")
    wait_for(shaders_are_compiled, "the shaders")
    wait_for(lambda: screen.screenshot(window).getcolors(maxcolors=3000) is None, "a picture")
    time.sleep(4)
    screen.screenshot(window).save(DEMO / "game.png")
    say("Wrote build/demo/game.png")


def main():
    install()
    say("Starting the game")
    launcher()
    screen = Screen()
    try:
        window = screen.find_window("^Sarn$")
        if "--screenshot" in sys.argv:
            return photograph(screen, window)
    except AssertionError as timeout:
        fail(timeout, DATA / "logs/sarn.log")
    say("A controller moves the camera, Escape opens the settings; close the window to end")
    subprocess.run(["wineserver", "-w"])


if __name__ == "__main__":
    main()

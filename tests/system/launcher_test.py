"""The real launcher under Wine: unattended, and through its window with real input."""

import contextlib
import os
import pathlib
import re
import shlex
import shutil
import signal
import subprocess
import time

import pytest

import harness
from harness import wait_for, windows_path
from phones_test import play
from release_folder import IMAGES, Release, installed_files, released_discs

TITLE = "Sarn recomp setup"
INSTALL, PLAY, CANCEL, PROGRESS, STATUS, LOG, IPHONE, ANDROID = range(200, 208)
CLICK_POINTS = {"file 0": (586, 104), "path 1": (270, 162), "folder 2": (680, 220),
                INSTALL: (76, 265), CANCEL: (194, 265), IPHONE: (327, 265), ANDROID: (490, 265),
                PLAY: (664, 265)}


@pytest.fixture
def release(desktop, tmp_path):
    return Release(desktop, tmp_path)


def flipped(content):
    return content[:100] + bytes([content[100] ^ 1]) + content[101:]


@contextlib.contextmanager
def endless(file):
    """Makes the file so long, with a hole, that its copy is sure to be caught unfinished."""
    size = file.stat().st_size
    os.truncate(file, 64 << 30)
    yield
    os.truncate(file, size)


def wait_for_bytes(file):
    wait_for(lambda: file.exists() and file.stat().st_size > 0, f"bytes in {file.name}")


def copied(log):
    return re.findall(r"^stage: Copying (.*) \(", log, re.MULTILINE)


def expect_the_game(release, picture):
    """The default scene's sunset has thousands of colours; a window that is only cleared has one."""
    def shows_the_scene():
        screen = release.desktop.screenshot(release.desktop.find_window("^Sarn$"))
        if screen is None:  # Wine gave the window a new X window meanwhile.
            return False
        screen.save(picture)
        return screen.getcolors(maxcolors=3000) is None

    wait_for(shows_the_scene, "the game's picture")


class SetupWindow:
    def __init__(self, release, *arguments):
        self.desktop = release.desktop
        self.process = release.start(*arguments)

    @property
    def id(self):
        return self.desktop.find_window(f"^{TITLE}$")

    def probe(self, *arguments):
        return self.desktop.start(["wine", harness.BIN / "window_probe.exe", *arguments], text=True,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).communicate()[0]

    def controls(self):
        """{id: (enabled, text)}, once a look finds the window. A look needs no focus: a window that
        the launcher opens, such as an Explorer, may have taken it."""
        def look():
            rows = (line.split(" ", 2) for line in self.probe(TITLE).splitlines())
            return {int(number): (enabled == "1", text) for number, enabled, text in rows}

        return wait_for(look, "a look at the setup window")

    def text(self, control):
        return self.controls()[control][1]

    def enabled_buttons(self):
        controls = self.controls()
        return {button for button in (INSTALL, PLAY, CANCEL, IPHONE, ANDROID) if controls[button][0]}

    def wait_for_text(self, control, text):
        # The timeout says what the last look saw.
        seen = {}

        def shows():
            seen["controls"] = self.controls()
            return seen["controls"].get(control, (None, None))[1] == text

        wait_for(shows, repr(text), 2 * harness.PATIENCE, explain=lambda: seen.get("controls"))

    def click(self, target):
        self.wait_for_focus(TITLE)
        self.desktop.xdotool("mousemove", "--window", self.id, *CLICK_POINTS[target], "click", 1)

    def type(self, text):
        self.desktop.xdotool("type", "--delay", 2, text)

    def wait_for_focus(self, title):
        wait_for(lambda: self.desktop.xdotool("getactivewindow", "getwindowname") == title + "\n",
                 f"the focus on {title}")

    def wait_for_box(self, text, title="Setup"):
        wait_for(lambda: text in self.probe(title), repr(text))

    def answer_box(self, text, key, title="Setup"):
        self.wait_for_box(text, title)
        self.wait_for_focus(title)
        self.desktop.xdotool("key", key)
        wait_for(lambda: text not in self.probe(title), "the message box to close")

    def pick(self, button, dialog, path, control):
        self.click(button)
        self.wait_for_focus(dialog)
        self.type(windows_path(path))
        self.desktop.xdotool("key", "Return")
        self.wait_for_text(control, windows_path(path))


def test_installs_from_images_and_a_plain_start_shows_the_game(release, tmp_path):
    notes = release.wrap_compiler(
        'touch "$notes/running.$$"; ls "$notes" | grep -c running >>"$notes/counts"\n'
        '"$real" "$@"; code=$?; rm "$notes/running.$$"; exit $code')
    release.pick(*IMAGES)
    log = release.install()
    assert release.game_files() == installed_files(released_discs())
    assert sorted(os.listdir(release.data)) == [
        "game", "installed.txt", "launcher.ini", "logs", "update", "user"]
    counts = [int(count) for count in (notes / "counts").read_text().split()]
    assert f"Compiling {len(counts)} files with " in log and max(counts) <= 3

    assert release.start().wait(harness.PATIENCE) == 0
    expect_the_game(release, tmp_path / "game.png")


def test_installs_from_folders_after_a_kill_and_a_wrong_update(release, tmp_path):
    discs = released_discs()
    disc1, disc2, update = discs.write_folders(tmp_path / "\u30c7\u30a3\u30b9\u30af")
    release.pick(disc1, disc2, update)
    with endless(disc2 / "xbox360b.pqz"):
        launcher = release.start("--unattended")
        wait_for_bytes(release.data / "game/xbox360b.pqz.part")
        launcher.kill()
        launcher.wait()
    finished = copied(release.log("unattended.txt"))[:-1]
    assert len(finished) == 3 and not (release.data / "game/xbox360b.pqz").exists()

    (update / "disc002/default.xexp").write_bytes(flipped(discs.update["default.xexp"]))
    code, log = release.run()
    assert code == 1 and "error: Your title update is not Title Update 27" in log.splitlines()[-1]
    assert copied(log)[0] == "Disc 2: xbox360b.pqz"
    assert len(finished + copied(log)) == len(installed_files(discs))

    (update / "disc002/default.xexp").write_bytes(discs.update["default.xexp"])
    assert copied(release.install()) == ["TU: default.xexp"]
    assert release.game_files() == installed_files(discs)


def test_bad_discs_are_refused(release, tmp_path):
    good = installed_files(released_discs())

    def failure(*picks):
        release.pick(*picks)
        message = release.failure()
        assert all(len(content) == len(good[path]) for path, content in release.game_files().items())
        return message

    disc1, disc2, update = IMAGES
    assert failure(disc2, disc1, update) == (
        "The file picked as Disc 2 is Disc 1 (Install). Swap the two discs.")

    discs = released_discs()
    discs.disc2["audio_rel.pqz"] = flipped(discs.disc2["audio_rel.pqz"])
    discs.packages["4A4B0C1300000001"]["..\\..\\x"] = b"payload"
    bad1, bad2, _ = discs.write_images(tmp_path / "bad")
    assert failure(bad1, disc2, update) == (
        'Disc 1 package 4A4B0C1300000001: "..\\..\\x" is not a safe file name.')
    assert not list(tmp_path.rglob("*x.part")) and not list(tmp_path.rglob("x"))

    (release.data / "install_state.txt").unlink()
    assert failure(disc1, bad2, update) == "Stopped: some game files differ from a known good dump."
    assert "for example:\n\n  Disc 2: audio_rel.pqz\n\n" in release.log("unattended.txt")

    os.truncate(bad2, bad2.stat().st_size - 1_000_000)
    assert failure(disc1, bad2, update) == (
        f"Disc 2: {windows_path(bad2)}: the disc's directory tables are damaged.")


def test_a_pick_that_cannot_be_opened_is_the_last_line_of_both_logs(release, tmp_path):
    absent = tmp_path / "absent.iso"
    release.pick(IMAGES[0], absent, IMAGES[2])
    code, log = release.run()
    message = f"error: Disc 2: Could not open {windows_path(absent)}: "
    assert code == 1 and log.splitlines()[-1].startswith(message), log
    assert release.log("install.log").splitlines()[-1].startswith(message)


def test_a_disc_folder_that_links_back_to_its_parent_is_listed_without_the_link(release, tmp_path):
    discs = released_discs()
    del discs.disc2["movies/intro one.bik"]
    disc1, disc2, update = discs.write_folders(tmp_path / "discs")
    (disc2 / "back").symlink_to("..")
    release.pick(disc1, disc2, update)
    assert release.failure() == "Disc 2 is missing movies/intro one.bik. The image is incomplete."


def test_a_launcher_folder_too_deep_for_windows_is_refused_before_a_copy(desktop, tmp_path):
    # As deep as a folder where the compiler could no longer be started.
    probe = Release.root_in(tmp_path)
    folder = tmp_path / ("d" * (239 - len(windows_path(probe))))
    release = Release(desktop, folder)
    assert len(windows_path(release.root)) == 240
    release.pick(*IMAGES)
    assert re.fullmatch(r"The launcher folder's path is \d+ characters too long: the install would "
                        r"make .* \(\d+ characters\), and Windows takes at most 259\. Move the "
                        r"launcher folder to a shorter path\.", release.failure())
    assert not (release.data / "game").exists()


def on_a_small_volume(release, folder, size, afterwards="true"):
    """What to run the launcher through so that `folder` is a volume of `size` bytes of its own;
    `afterwards` is a shell command that still sees it."""
    # The volume exists in a mount namespace of its own, and Wine's server must be in there.
    namespace = ["unshare", "--map-root-user", "--mount"]
    trial = subprocess.run([*namespace, "mount", "-t", "tmpfs", "-o", "size=2m", "none", release.root],
                           capture_output=True, text=True)
    assert trial.returncode == 0, (
        "This test fills a small disk of its own: a 2 MB memory disk that it mounts in a private "
        "mount namespace, as an ordinary user may where user namespaces are allowed. This "
        f"environment refused that ({shlex.join(map(str, trial.args))}: "
        f"{trial.stderr.strip() or f'exit code {trial.returncode}'}). Chroots, and containers "
        "started without user namespaces, refuse them; the launcher is not at fault. Run the test "
        "on the host, or in a container that allows user namespaces.")
    subprocess.run(["wineserver", "-k"], env=release.desktop.env, check=True)
    subprocess.run(["wineserver", "-w"], env=release.desktop.env, check=True)
    folder.mkdir(parents=True)
    script = (f'mount -t tmpfs -o size={size} none "$0" || exit 2; "$@"; code=$?; wineserver -k; '
              f'{afterwards}; exit $code')
    return [*namespace, "sh", "-c", script, folder]


def test_a_full_disk_leaves_only_whole_files(release):
    game = release.data / "game"
    through = on_a_small_volume(release, game, 2 << 20, afterwards='cp -r "$0" "$0.left"')
    release.pick(*IMAGES)
    message = release.failure(through=through)
    assert message == f"Write error on {windows_path(game / 'xbox360b.pqz')} (disk full?)"
    left = game.with_suffix(".left")
    files = {path.relative_to(left).as_posix(): path.read_bytes()
             for path in left.rglob("*") if path.is_file()}
    disc2 = released_discs().disc2
    assert files == {path: disc2[path] for path in disc2 if path != "xbox360b.pqz"}


def test_a_disk_that_fills_during_the_compile_is_named(release):
    # The first compiler fills the work folder's disk, where it writes its object and its log.
    release.env["SARN_JOBS"] = "1"
    release.wrap_compiler('case $* in *sarn_init.cpp*) cat /dev/zero >../../filler 2>&-;; esac\n'
                          'exec "$real" "$@"')
    build = release.data / "build"
    through = on_a_small_volume(release, build, 64 << 20)
    release.pick(*IMAGES)
    assert release.failure(through=through) == (
        f"Compiling sarn_init.cpp failed:\nThe disk that holds {windows_path(build / 'obj')} is full.")


def test_altered_generated_code_is_named(release):
    generator = release.root / "quorlinkrd.exe"
    generator.write_bytes(generator.read_bytes().replace(b"{kEntryAddress, Main}",
                                                         b"{kEntryAddress, Moan}"))
    release.pick(*IMAGES)
    assert release.failure().startswith(
        "1 generated file(s) differ from the reference build (first: sarn_init.cpp).")


def test_a_failing_compiler_ends_the_others(release):
    release.env["SARN_JOBS"] = "2"
    notes = release.wrap_compiler("""
        case $* in *sarn_init.cpp*)
          until [ -s "$notes/other" ]; do sleep 0.05; done
          exec "$real" "$@" -DkEntryAddress=@ ;;
        esac
        echo $$ >>"$notes/other"; exec sleep 900""")
    release.pick(*IMAGES)
    message = release.failure()
    assert message.startswith("Compiling sarn_init.cpp failed:\n") and "errors generated." in message
    (other,) = (notes / "other").read_text().split()
    command_line = pathlib.Path("/proc", other, "cmdline")
    wait_for(lambda: not command_line.exists() or not command_line.read_bytes(), "the other to end")


def running(texts, pids):
    """{id: command line} of the processes that are running with one of the texts in their command
    line, or with one of those ids."""
    found = {}
    # Not Path.glob(), which fails when a process ends as it looks.
    for pid in filter(str.isdigit, os.listdir("/proc")):
        with contextlib.suppress(OSError):
            line = pathlib.Path("/proc", pid, "cmdline").read_bytes()
            line = line.replace(b"\0", b" ").decode(errors="replace")
            if line and (pid in pids or any(text in line for text in texts)):
                found[pid] = line
    return found


def test_installs_in_a_folder_whose_path_holds_a_percent_sign(desktop, tmp_path):
    release = Release(desktop, tmp_path / "100%")
    release.pick(*IMAGES)
    assert "Built sarn_game.dll" in release.install()
    assert release.game_files() == installed_files(released_discs())


def test_a_killed_launcher_leaves_no_tool_running(release):
    notes = release.wrap_compiler('echo $$ >>"$notes/started"; exec sleep 900')
    release.pick(*IMAGES)
    launcher = release.start("--unattended")
    started = notes / "started"
    wait_for(lambda: started.exists() and len(started.read_text().split()) == 3, "three compilers")
    launcher.kill()
    launcher.wait()
    tools = [str(release.root), windows_path(release.root)], started.read_text().split()
    wait_for(lambda: not running(*tools), "the tools to end", explain=lambda: running(*tools))


def test_the_build_after_a_kill_starts_empty(release):
    notes = release.wrap_compiler('if [ -e "$notes/hold" ]; then echo $$ >>"$notes/started"; '
                                  'exec sleep 900; fi\nexec "$real" "$@"')
    (notes / "hold").touch()
    release.pick(*IMAGES)
    launcher = release.start("--unattended")
    started = notes / "started"
    wait_for(lambda: started.exists() and len(started.read_text().split()) == 3, "three compilers")
    stale = release.data / "build/generated/default/stale.cpp"
    stale.write_text("from the killed run")
    stale.chmod(0o444)
    launcher.kill()
    launcher.wait()
    (notes / "hold").unlink()
    release.install()
    assert not (release.data / "build").exists()


def test_a_second_launcher_is_turned_away_while_the_first_works(release):
    notes = release.wrap_compiler('if [ -e "$notes/hold" ]; then echo $$ >>"$notes/held"; '
                                  'until [ -e "$notes/go" ]; do sleep 0.05; done; fi\n'
                                  'exec "$real" "$@"')
    (notes / "hold").touch()
    release.pick(*IMAGES)
    first = release.start("--unattended")
    held = notes / "held"
    wait_for(lambda: held.exists() and held.read_text().endswith("\n"), "a compiler")
    busy = (f"Another launcher is at work in {windows_path(release.data)}. "
            "Wait until it has finished, then try again.")
    # Both append to unattended.txt, where the first's progress goes on between the second's lines.
    code, log = release.run()
    assert code == 1 and f"\nerror: {busy}\n" in "\n" + log, log
    code, log = release.run("--android", "android_unattended.txt")
    assert code == 1 and log.endswith(f"error: {busy}\n"), log
    (notes / "go").touch()
    assert first.wait(2 * harness.PATIENCE) == 0
    assert release.log("unattended.txt").endswith("\ndone\n")
    assert "launcher.lock" not in os.listdir(release.data)


def held_before_its_start(pid):
    """Whether the process, a single thread, waits for a read on a pipe of which it holds every end
    itself, and so can never go on. Under Wine a program whose creator is ended as the program
    starts is left so: it waits in Wine's loader for the server's answer to its first call, which
    the server, having ended the program already and let go of the pipe, never gives; the program
    has not yet run an instruction of its own. On Windows the system ends a program in its job at
    any moment."""
    with contextlib.suppress(OSError, ValueError, IndexError):
        call = pathlib.Path("/proc", pid, "syscall").read_text().split()
        if call[0] != "0" or len(os.listdir(f"/proc/{pid}/task")) != 1:  # 0: read
            return False
        pipe = os.readlink(f"/proc/{pid}/fd/{int(call[1], 16)}")
        if not pipe.startswith("pipe:"):
            return False
        return not any(holder != pid and pipe in open_files(holder)
                       for holder in filter(str.isdigit, os.listdir("/proc")))
    return False


def open_files(pid):
    """What the process's descriptors name, such as "pipe:[123]"; those that close as it looks, or
    all of a process that has ended, are left out."""
    names = set()
    with contextlib.suppress(OSError):
        for descriptor in os.listdir(f"/proc/{pid}/fd"):
            with contextlib.suppress(OSError):
                names.add(os.readlink(f"/proc/{pid}/fd/{descriptor}"))
    return names


def tools_running(texts, pids):
    """As running(), but for a tool that the kill caught before its start, and for Wine's headless
    console host. The first can never go on (see held_before_its_start()), yet still holds what it
    was given, such as its log, which the next install must delete: this ends it, as Windows would
    have. Under Wine the console host of a console tool is a program of its own, which the kill can
    catch before its first instruction too; on Windows the system makes it with the tool's console
    and ends it with the console. The test's end ends it."""
    found = running(texts, pids)
    held = [pid for pid in found if held_before_its_start(pid)]
    for pid in held:
        with contextlib.suppress(ProcessLookupError, ChildProcessError):
            os.kill(int(pid), signal.SIGKILL)
            os.waitpid(int(pid), 0)
    return {pid: line for pid, line in found.items()
            if pid not in held and "\\conhost.exe " not in line}


def born(texts, unborn):
    """Watches, as closely as it can, for the first new process that has one of the texts in its
    command line, and gives its id. One that still has the `unborn` text, as the launcher and a copy
    of it that is about to become another program do, is looked at again."""
    seen = set(os.listdir("/proc"))
    deadline = time.monotonic() + harness.PATIENCE
    while time.monotonic() < deadline:
        for pid in set(os.listdir("/proc")) - seen:
            with contextlib.suppress(OSError):
                line = pathlib.Path("/proc", pid, "cmdline").read_bytes().decode(errors="replace")
                if unborn in line:
                    continue
                if any(text in line for text in texts):
                    return pid
            seen.add(pid)
    raise AssertionError("timed out waiting for a tool to start")


def test_a_launcher_killed_as_a_tool_is_born_leaves_no_tool_running(release):
    """Also between the tool's creation and its first instruction, which a suspended tool would
    spend outside the job for ever."""
    release.pick(*IMAGES)
    tools = [str(release.root), windows_path(release.root)]
    for _ in range(6):
        launcher = release.start("--unattended")
        tool = born(tools, release.launcher.name)
        launcher.kill()
        launcher.wait()
        wait_for(lambda: not tools_running(tools, [tool]), "the tools to end",
                 explain=lambda: tools_running(tools, [tool]))


def test_window_picks_installs_cancels_and_plays(release, tmp_path):
    _, disc2, update = released_discs().write_folders(tmp_path / "discs")
    release.desktop.start_window_manager()
    window = SetupWindow(release)
    assert window.enabled_buttons() == {INSTALL}
    window.pick("file 0", "Open", IMAGES[0], 100)
    window.click(INSTALL)
    window.answer_box("Pick Disc 2 (Play) first.", "Return")
    assert not release.data.exists()
    window.click("path 1")
    window.type(windows_path(disc2))
    window.pick("folder 2", "Select Folder", update, 102)

    with endless(disc2 / "xbox360b.pqz"):
        window.click(INSTALL)
        window.wait_for_text(STATUS, "Copying Disc 2: xbox360b.pqz (64.0 GB)")
        window.wait_for_text(PROGRESS, "550")
        assert window.enabled_buttons() == {CANCEL}
        release.desktop.screenshot(window.id).save(tmp_path / "copying.png")
        window.click(CANCEL)
        window.wait_for_text(STATUS, "Cancelled. Install again to continue where it stopped.")
    assert window.enabled_buttons() == {INSTALL} and not list(release.data.rglob("*.part"))

    window.click(INSTALL)
    window.wait_for_text(STATUS, "Setup finished. Press Play.")
    assert window.enabled_buttons() == {INSTALL, PLAY, IPHONE, ANDROID}
    assert window.text(PROGRESS) == "1000"
    assert window.text(LOG).endswith("|Built sarn_game.dll|---- install finished|")
    release.desktop.screenshot(window.id).save(tmp_path / "finished.png")
    window.click(PLAY)
    assert window.process.wait(harness.PATIENCE) == 0
    expect_the_game(release, tmp_path / "game.png")


def explorers(desktop):
    """{pid: arguments} of the Explorer processes that Wine runs in the desktop's prefix: a test
    that runs beside this one in a prefix of its own has Explorers of its own."""
    prefix = f"WINEPREFIX={desktop.env['WINEPREFIX']}".encode()
    found = {}
    for command_line in pathlib.Path("/proc").glob("[0-9]*/cmdline"):
        with contextlib.suppress(OSError):
            words = command_line.read_bytes().decode(errors="replace").split("\0")
            if (words[0].lower().endswith("\\explorer.exe") and
                    prefix in (command_line.parent / "environ").read_bytes().split(b"\0")):
                found[int(command_line.parent.name)] = " ".join(words[1:]).rstrip()
    return found


def test_window_builds_for_both_phones_and_cancels_one(release, tmp_path):
    # While "hold" is there, the shader compiler notes its process in "held" and waits for "go".
    notes = release.wrap_compiler('exec "$real" "$@"')
    (notes / "glslangValidator").write_text(
        f"#!/bin/sh\nnotes='{notes}'\n"
        'if [ -e "$notes/hold" ]; then echo $$ >"$notes/held"; until [ -e "$notes/go" ]; do '
        f'sleep 0.05; done; fi\nexec {shutil.which("glslangValidator")} "$@"\n')
    (notes / "glslangValidator").chmod(0o755)
    release.pick(*IMAGES)
    release.install()
    play(release, tmp_path, "default")
    release.desktop.start_window_manager()
    window = SetupWindow(release, "--setup")
    for button, status, built in (
            (IPHONE, r"iPhone build finished: install iphone\SARN.ipa with Sideloadly.",
             "iphone/SARN.ipa"),
            (ANDROID, r"Android build finished: copy android\sarn-android-pack.zip and your disc "
             "files to the phone.", "android/sarn-android-pack.zip")):
        window.click(button)
        window.wait_for_text(STATUS, status)
        selected = "/select," + windows_path(release.root / built)
        (explorer,) = wait_for(
            lambda: [pid for pid, arguments in explorers(release.desktop).items()
                     if arguments == selected], f"Explorer on {built}")
        os.kill(explorer, signal.SIGKILL)
        wait_for(lambda: explorer not in explorers(release.desktop), "Explorer to end")

    next(release.root.glob("android/pack/spirv/*.spv")).unlink()
    (notes / "hold").touch()
    window.click(ANDROID)
    held = notes / "held"
    wait_for(lambda: held.exists() and held.read_text().endswith("\n"), "the shader compiler")
    window.click(CANCEL)
    # The cancel ends the compiler under way, which would otherwise wait for "go" for ever.
    window.wait_for_text(STATUS, "Cancelled. Install again to continue where it stopped.")
    command_line = pathlib.Path("/proc", held.read_text().strip(), "cmdline")
    wait_for(lambda: not command_line.exists() or not command_line.read_bytes(), "it to end")
    assert not any(arguments.startswith("/select,")
                   for arguments in explorers(release.desktop).values())
    window.probe(TITLE, "close")
    assert window.process.wait(harness.PATIENCE) == 0


def test_window_closes_with_a_question_pending(release, tmp_path):
    discs = released_discs()
    discs.update["update.pqz"] = flipped(discs.update["update.pqz"])
    release.pick(*discs.write_folders(tmp_path / "discs"))
    release.desktop.start_window_manager()
    window = SetupWindow(release)
    window.click(INSTALL)
    window.answer_box("Continue anyway?", "alt+n")
    window.answer_box("Stopped: some game files differ from a known good dump.", "Return")
    assert window.text(STATUS) == "Setup stopped."

    window.click(INSTALL)
    window.wait_for_box("Continue anyway?")
    window.probe(TITLE, "close")
    window.answer_box("Setup is running. Stop it and close?", "alt+y")
    assert window.process.wait(harness.PATIENCE) == 0
    assert release.log("install.log").count("error: Stopped: some game files differ") == 2


def test_what_cannot_start_falls_back_to_the_window_or_a_message(release):
    release.data.mkdir()
    (release.data / "installed.txt").write_bytes(b"sarn-recomp install 1\r\n")
    (release.root / "sarn_game.dll").touch()
    (release.root / "sarn_fast.exe").write_bytes(b"MZ, but no program")
    release.desktop.start_window_manager()

    def close(window):
        window.wait_for_text(STATUS, "Installed. Press Play, or Install to redo setup.")
        window.wait_for_focus(TITLE)
        window.desktop.xdotool("key", "alt+F4")
        assert window.process.wait(harness.PATIENCE) == 0

    window = SetupWindow(release)
    window.answer_box("Could not start sarn_fast.exe", "Return", "Sarn recomp")
    close(window)

    window = SetupWindow(release, "--setup")
    window.click(PLAY)
    window.answer_box("Could not start sarn_fast.exe", "Return", "Play")
    close(window)

    (release.root / "quorlinkrd.exe").unlink()
    window = SetupWindow(release, "--setup")
    window.answer_box("The launcher folder is incomplete: quorlinkrd.exe is", "Return", TITLE)
    assert window.process.wait(harness.PATIENCE) == 1

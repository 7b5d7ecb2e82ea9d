"""The host from start to end."""

import os
import pathlib
import re
import signal

from PIL import Image

from harness import WINDOWS, Host, game_image, program_path

SDK_WINDOW = r"^sarn \[quorlink-v0\.10\.0-" + ("RelWithDebInfo" if WINDOWS else "Release") + r"\]$"
PLAIN = dict(sarn_native="off", log_level="debug")


def test_runs_the_game_to_its_end(tmp_path, desktop):
    host = Host(tmp_path / "spël ゲーム", desktop, "fence", frames=120)
    assert host.run(**PLAIN) == 0
    assert re.search("(?s)sarn starting.*"
                     f"  Game directory: {re.escape(program_path(host.image.parent))}.*"
                     f"  Cache root:     {re.escape(program_path(host.folder / 'user' / 'cache'))}.*"
                     r"Initializing shader storage for title 53410001\.\.\..*"
                     "finished after 120 frames.*Execution complete", host.log())
    assert "Metadata root" not in host.log()


def test_launcher_flags_are_all_known_and_the_game_ends_cleanly(tmp_path, desktop):
    host = Host(tmp_path, desktop, "fence", frames=120)
    assert host.run(log_level="debug") == 0
    assert re.search("(?s)finished after 120 frames.*Execution complete", host.log())
    assert "Unknown flag" not in host.output()
    assert "[error]" not in host.log()


def test_answers_the_callbacks(tmp_path, desktop):
    host = Host(tmp_path, desktop, "callbacks", frames=1)
    assert host.run(**PLAIN) == 0
    assert re.findall(r"\[cpu\] \[(\w+)\] \[.*?\] (.*)", host.log())[:5] == [
        ("debug", "(service trap) lock inside=0 outside=8000"),
        ("debug", "(service trap) mmio unclaimed load=0 store=0"),
        ("debug", "(service trap) timebase advanced=1"),
        ("warning", "tw/td trap hit (type 22)"),
        ("warning", "Unknown trap type 7")]


def test_reports_each_failure_of_start_up(tmp_path, desktop):
    host = Host(tmp_path, desktop, "fence", frames=1)
    good = host.image.read_bytes()
    cases = [  # The image, flags, the message, whether the user is shown it.
        (good, dict(game_data_root=None), "--game_data_root was not provided.", True),
        (good, dict(game_data_root=host.image),
         f"--game_data_root does not exist: {program_path(host.image)}", True),
        (good, dict(game_data_root=host.logs),
         f"Entrypoint XEX not found: {program_path(host.logs / 'default.xex')}", True),
        (b"not an executable", {}, r"Failed to load XEX (game:\default.xex): C000007B", True),
        (good, dict(gpu_plugin="none"), "Failed to load GPU plugin 'none'. See log for details.", True),
        (good, dict(gpu_backend="glide"), "Graphics presentation setup failed: C000000D", False),
        (good, dict(monitor=9), "Failed to create window", False),
        (good, dict(user_data_root=host.image), "Runtime setup failed: C0000022", False),
        (good, dict(quorcrt_heap_size_mb=4000), "Failed to initialize quorcrt heap", False),
        (game_image(entry_point=0x82000004), {}, "Failed to launch module", False),
    ]
    for image, flags, message, shown in cases:
        host.image.write_bytes(image)
        assert host.run(**PLAIN | flags) == 1, message
        assert re.search(r"\[error\] .*\] " + re.escape(message) + "$", host.log(), re.M)
        assert (f"[message box] {message}" in host.output()) == shown

    assert host.run({"SDL_VIDEO_DRIVER": "none"}, **PLAIN) == 1
    assert host.log() == ""


def test_takes_settings_from_the_file_beside_it_except_the_roots(tmp_path, desktop):
    host = Host(tmp_path, desktop)
    (tmp_path / "sarn.toml").write_text(
        f"log_verbose = true\ngame_data_root = '{program_path(host.image.parent)}'\n")
    assert host.run(game_data_root=None, log_file=None) == 1
    assert re.search("(?s)Loaded config: sarn.toml.*--game_data_root was not provided",
                     (host.logs / "quor.log").read_text())


def test_dumps_the_image_and_exits(tmp_path, desktop):
    host = Host(tmp_path, desktop)
    dump = tmp_path / "image.bin"
    assert host.run({"SARN_DUMP_IMAGE": dump}, **PLAIN) == 0
    assert dump.read_bytes() == host.image.read_bytes().ljust(31_195_136, b"\0")
    assert "shader storage" not in host.log()
    dump.unlink()

    assert host.run({"SARN_DUMP_IMAGE": tmp_path / "missing" / "image.bin"}, **PLAIN) == 1
    assert "Failed to write the image dump" in host.log()


def test_does_not_wait_for_the_next_screenshot_at_the_end(tmp_path, desktop):
    host = Host(tmp_path, desktop, "fence", frames=5)
    assert host.run({"SARN_SHOT_DIR": tmp_path, "SARN_SHOT_SECS": 3600}, **PLAIN) == 0


def test_window_takes_keys_and_screenshots_until_it_is_closed(tmp_path, desktop):
    desktop.start_window_manager()
    host = Host(tmp_path, desktop, "pad")
    host.start({"SARN_SHOT_DIR": tmp_path, "SARN_SHOT_SECS": 2}, **PLAIN)
    window = desktop.find_window(SDK_WINDOW)
    host.wait_for_log("pad buttons=0 ")
    desktop.xdotool("windowactivate", "--sync", window, "keydown", "space", "keydown", "w")
    host.wait_for_log("pad buttons=1000 left=0,32767")
    desktop.xdotool("keyup", "space", "keyup", "w")

    shot = host.wait_for(lambda: next(tmp_path.glob("shot_*.ppm"), None), "a screenshot")
    assert int(shot.stem[5:]) % 2 == 0
    assert Image.open(shot).size == (1280, 720)
    assert shot.stat().st_size == 16 + 1280 * 720 * 3

    desktop.wmctrl("-i", "-c", window)
    assert host.wait() == 0
    assert re.search(r"(?s)Window closing, shutting down\.\.\..*"
                     r"Title terminated; hard-exiting process\.", host.log())


# Wine's server kills a process that is still there a second after its last thread ended, and on a
# busy machine a host that aborts while the Vulkan driver compiles can take longer to go: Linux then
# says -9. Wine's start waits for the program and gives the exit code that it ended with.
WINDOWS_EXIT_CODE = ["wine", "start", "/wait", "/b", "/unix"]


def test_logs_an_unimplemented_function_before_it_aborts(tmp_path, desktop):
    host = Host(tmp_path, desktop, "unimplemented")
    host.start(emulator=WINDOWS_EXIT_CODE if WINDOWS else None, **PLAIN)
    assert host.wait() == (3 if WINDOWS else -signal.SIGABRT)
    assert re.search(r"\[cpu\] \[error\] .*\] XamShowSyntheticUI$", host.log(), re.M)


def test_windows_writes_a_crash_report(tmp_path, desktop):
    host = Host(tmp_path, desktop, "null_read", at=2)
    assert host.run(**PLAIN) != 0
    lines = (tmp_path / "crash.txt").read_bytes().decode().split("\r\n")
    hexadecimal = "(0|[1-9A-F][0-9A-F]*)"
    forms = ["exception 0xC0000005 at [0-9A-F]{16}", "  read address 0x%", "rax=% rbx=% rcx=% rdx=%",
             "rsi=% rdi=% rsp=% rbp=%", " ".join(f"r{number}=%" for number in range(8, 16))]
    forms += [f"#{number:02} .+!(.+\\+)?0x%" for number in range(len(lines) - 6)] + [""]
    for form, line in zip(forms, lines, strict=True):
        assert re.fullmatch(form.replace("%", hexadecimal), line)
    assert "sarn_game.dll!" in lines[5]
    assert any("quorruntimerd.dll!" in line for line in lines[6:]), "the walk stopped early"


def test_android_dies_of_a_fault_that_is_not_a_watched_write(tmp_path, desktop):
    assert Host(tmp_path, desktop, "null_read").run(**PLAIN) == -signal.SIGSEGV


def find_thread(host, name):
    for task in pathlib.Path(f"/proc/{host.process.pid}/task").iterdir():
        if (task / "comm").read_text().strip() == name:
            return task


def stack_bytes(host, name):
    """The size of the mapping that the stack pointer of a sleeping thread points into."""
    task = host.wait_for(lambda: find_thread(host, name), name)
    call = host.wait_for(lambda: (task / "syscall").read_text().split()[1:], f"{name} to sleep")
    for line in (task / "maps").read_text().splitlines():
        begin, end = (int(bound, 16) for bound in line.split()[0].split("-"))
        if begin <= int(call[-2], 16) < end:
            return end - begin


def test_android_enlarges_stacks_and_pins_the_main_thread(tmp_path, desktop):
    host = Host(tmp_path, desktop, "fence")
    host.start(prefix=["sh", "-c", 'ulimit -s 1024 && exec "$@"', "sh"], **PLAIN)
    assert stack_bytes(host, "Module watcher") >= 8 << 20
    assert stack_bytes(host, "GPU Commands") < 8 << 20, "the run time's threads are not affected"

    last = os.sysconf("SC_NPROCESSORS_CONF") - 1
    if last >= 3 and last in os.sched_getaffinity(0):
        main = int(host.wait_for(lambda: find_thread(host, "Main XThread"), "the game").name)
        host.wait_for_log(f"[android] main thread {main} pinned to the prime core")
        assert os.sched_getaffinity(main) == {last}

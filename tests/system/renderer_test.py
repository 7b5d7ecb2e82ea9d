"""The road from the game through capture and the backend to the window, in the real host."""

import os
import re
import resource

import pytest
from PIL import Image

import scene_pictures
from harness import WINDOWS, Host, mount_namespace
from playing import PlainHost, close, command, game_window, show

NO_DRIVER = {"VK_ICD_FILENAMES": "/nonexistent.json"}


def press(host, window, key, log_line):
    """Holds the key until it has acted: the Windows host only looks at it now and then."""
    count = host.log().count(log_line) + 1
    host.desktop.xdotool("windowactivate", "--sync", window, "keydown", key)
    host.wait_for_log(log_line, count)
    host.desktop.xdotool("keyup", key)


def test_default_scene_appears_and_closing_the_window_exits(tmp_path, desktop):
    def is_island_at_sunset():
        picture = desktop.screenshot(game_window(host))
        if picture is None:  # Wine gave the window a new X window meanwhile.
            return False
        picture.save(tmp_path / "default.png")
        sky, sea = picture.getpixel((1100, 230)), picture.getpixel((640, 700))
        return len(set(picture.getdata())) > 10_000 and sky[0] > sky[2] and sea[2] > sea[0]

    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, step_ms=0).start()
    host.wait_for(is_island_at_sunset, "the island")
    if WINDOWS:
        host.wait_for(lambda: not desktop.xdotool("search", "--onlyvisible", "--name", "quorlink"),
                      "the SDK's window to be hidden")
    close(host, game_window(host))
    assert ("[native] window closed, exiting" in host.log()) == WINDOWS


def test_window_matches_the_screenshot_and_follows_size_and_vsync(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "still").start()
    window = show(host, scene_pictures.still())
    press(host, window, "F10", "[native] F10: screenshot")
    shot = host.wait_for(lambda: next(host.logs.glob("shots/native_*.ppm"), None), "the screenshot")
    assert Image.open(shot).tobytes() == desktop.screenshot(window).tobytes()

    for size, vsync in ((1700, 720), "true"), ((1280, 1000), "false"):
        desktop.xdotool("windowsize", window, *size)
        command(host, "menu_set", f"sarn_native_vsync={vsync}", "menu test: sarn_native_vsync")
        letterboxed = Image.new("RGB", size)
        letterboxed.paste(scene_pictures.still(), ((size[0] - 1280) // 2, (size[1] - 720) // 2))
        show(host, letterboxed)
    close(host, window)


@pytest.mark.parametrize("env, flags, picture", [
    ({"SARN_NATIVE_FETCH_RESOLVE": 1},
     dict(sarn_native_record_thread=True, sarn_native_load_clears=True,
          sarn_native_exact_barriers=False), scene_pictures.still()),
    ({"SARN_NATIVE_NO_BACKEND": 1}, {}, scene_pictures.paint(background=(31, 0, 31))),
])
def test_other_ways_of_recording(tmp_path, desktop, env, flags, picture):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "still").start(env, **flags)
    close(host, show(host, picture))


@pytest.mark.parametrize("copy, first", [(True, scene_pictures.GREEN), (False, scene_pictures.RED)])
def test_fence_copies_keep_what_the_game_overwrites(tmp_path, desktop, copy, first):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "fence").start(sarn_native_fence_copy=copy)
    close(host, show(host, scene_pictures.fence(first)))


def test_occlusion_queries_reach_the_game(tmp_path, desktop):
    host = PlainHost(tmp_path, desktop, "query").start(log_level="debug")
    host.wait_for_log("query visible=10000")
    host.wait_for_log("query hidden=0")


def test_mode_on_paces_the_game_to_a_stalled_renderer(tmp_path, desktop):
    # The render thread writes this screenshot itself, into a pipe that nobody reads yet.
    pipe = tmp_path / "native_000300.ppm.tmp"
    os.mkfifo(pipe)
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
    host = Host(tmp_path, desktop, "flicker").start({"SARN_NATIVE_SHOT_DIR": tmp_path})
    host.wait_for_log("waiting for guest frame 301, recorded through 300")
    os.set_blocking(reader, True)
    with open(reader, "rb") as screenshot:
        assert screenshot.read().startswith(b"P6\n1280 720\n")
    for awaited, recorded, noted in re.findall(
            r"waiting for guest frame (\d+), recorded through (\d+), last noted (\d+)", host.log()):
        assert int(recorded) <= int(awaited) <= int(noted) <= int(recorded) + 3
    host.wait_for_log("command processor waited for the renderer at")


def test_shadow_draws_but_answers_nothing_and_off_does_neither(tmp_path, desktop):
    host = PlainHost(tmp_path, desktop, "query", frames=20)
    assert host.run(sarn_native="off") == 0
    assert "Vulkan device" not in host.log()

    host = PlainHost(tmp_path / "shadow", desktop, "query")
    host.start(sarn_native="shadow", log_level="debug")
    window = desktop.find_window(r"^Sarn - native renderer \(shadow\)$" if WINDOWS else "^sarn ")
    host.wait_for(lambda: scene_pictures.matches(desktop.screenshot(window), scene_pictures.query()),
                  "the picture")
    host.wait_for_log("[native] frame 750")
    desktop.find_window("quorlink")
    assert set(re.findall(r"query \w+=(\d+)", host.log())) == {"12345"}
    assert not re.search("swap wait|of 600 swaps", host.log())


def test_windows_can_all_be_hidden(tmp_path, desktop):
    host = Host(tmp_path, desktop, "flicker").start(sarn_native="shadow", sarn_native_hidden=True)
    host.wait_for_log("[native] frame 150")
    host.wait_for(lambda: not desktop.xdotool("search", "--onlyvisible", "--name", "^[Ss]arn"),
                  "the windows to be hidden")


def test_without_a_driver_the_game_runs_on_in_flat_memory(tmp_path, desktop):
    peaks_kb = []
    for frames in 300, 1600:
        host = Host(tmp_path / str(frames), desktop, "fenced_draws", frames=frames)
        assert host.run(NO_DRIVER) == 0
        peaks_kb.append(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
    assert re.search(r"\[error\] .* RHI (Vulkan interface|device) creation failed", host.log())
    # The first period includes the wait for a renderer that was still trying to start.
    periods = re.findall(r"fence copies per 300 frames: .* (\d+) timeouts\)", host.log())
    assert periods[-4:] == ["0"] * 4
    assert peaks_kb[1] - peaks_kb[0] < 16_000


@pytest.mark.parametrize("env, frames", [({}, 2), ({}, 12), (NO_DRIVER, 12)])
def test_exits_cleanly_with_packets_still_queued(tmp_path, desktop, env, frames):
    host = Host(tmp_path, desktop, frames=frames)
    assert host.run(env, sarn_native_record_thread=True, sarn_native_replay=True) == 0
    assert "Execution complete" in host.log()


def test_catches_a_white_frame_and_writes_a_replay(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "flicker", at=20)
    close(host, show(host.start(), scene_pictures.paint(background=(128,) * 3)))  # For its shaders.
    host.start({"SARN_NATIVE_SHOT_DIR": tmp_path / "series"}, sarn_native_async_pipelines=False,
               sarn_native_flicker_catch=True, sarn_native_replay=True)
    host.wait_for_log("flicker #1: guest frame 20 differs from both neighbours in 920 of 920")
    window = game_window(host)
    press(host, window, "F8", "[native] F8: writing")
    count, name = re.search(r"writing the last (\d+) frames to .*(\d{6})", host.log()).groups()
    index = host.logs / "replay" / name / "frames.txt"
    host.wait_for(lambda: index.exists() and index.read_text().count("\n") == int(count) and
                  len(list(index.parent.glob("*.ppm"))) == int(count), "the replay")
    close(host, window)

    numbers = [int(number) for number in re.findall(r"frame_(\d+)\.ppm: \d+ draws", index.read_text())]
    assert numbers == list(range(numbers[0], numbers[0] + int(count)))
    for file, level in [
            (index.parent / f"frame_{numbers[-1]:06}.ppm", 255 if numbers[-1] == 20 else 128),
            (tmp_path / "series/native_000000.ppm", 128),
            (host.logs / "flicker/flicker_000019_a_before.ppm", 128),
            (host.logs / "flicker/flicker_000020_b_glitch.ppm", 255),
            (host.logs / "flicker/flicker_000021_c_after.ppm", 128)]:
        assert scene_pictures.matches(Image.open(file), scene_pictures.paint(background=(level,) * 3))
    assert "flicker #2" not in host.log()


# Mounts a small full volume on each folder of the logs folder ("$0") that takes pictures and
# dumps, in a mount namespace of its own, in which the host runs; the log stays on the real disk.
# What the host left on the full volumes is listed in left.txt, with each entry's type and size.
FULL_PICTURE_FOLDERS = """
cd "$0" || exit 2
for name in shots replay native_dump; do
  mkdir -p $name && mount -t tmpfs -o size=1m none $name || exit 2
  head -c 1M /dev/zero >$name/filler 2>/dev/null
done
cd .. && "$@"; code=$?
if [ -n "$WINEPREFIX" ]; then wineserver -k; fi
cd "$0" && find shots replay native_dump -printf '%y %s %p\\n' >left.txt
exit $code
"""


def test_shots_replays_and_dumps_on_a_full_disk_leave_nothing_and_say_why(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "still")
    host.start(prefix=[*mount_namespace(desktop), "sh", "-c", FULL_PICTURE_FOLDERS, host.logs],
               sarn_native_replay=True)
    window = show(host, scene_pictures.still())
    full = ": No space left on device"
    press(host, window, "F10", "[native] F10: screenshot")
    host.wait_for_log("not written to ")
    frame, file = re.search(r"screenshot of guest frame (\d+) not written to .*native_(\d+)\.ppm" +
                            full, host.log()).groups()
    assert int(frame) == int(file)
    press(host, window, "F8", "[native] F8: writing")
    count = re.search(r"F8: writing the last (\d+) frames", host.log())[1]
    host.wait_for_log(f"F8: {int(count) + 1} of {int(count) + 1} files not written to ")
    command(host, "dump_request", "", "[native] F9: dumping guest frame")
    host.wait_for_log("is not whole: ")
    assert re.search(r"dump of frame \d+ to .* is not whole: (\d+) of its \1 files not written" +
                     full, host.log())
    close(host, window)
    assert "dumped" not in host.log()
    left = [line.split(" ") for line in (host.logs / "left.txt").read_text().splitlines()]
    assert sorted(path for kind, _, path in left if kind == "d") == ["native_dump", "replay", "shots"]
    assert {path: int(size) for kind, size, path in left if kind != "d"} == {
        f"{name}/filler": 2**20 for name in ("shots", "replay", "native_dump")}


def test_pipeline_cache_is_loaded_again_and_may_be_damaged(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "fence").start()
    host.wait_for_log("pipeline cache saved")
    close(host, show(host, scene_pictures.fence()))
    assert "pipeline cache: 0 KB loaded" in host.log()

    cache = host.folder / "shader_cache" / "vk_pipelines.bin"
    # The software driver's cache is only a header.
    for contents, size in (cache.read_bytes() + bytes(3072), 3), (b"\xAB" * 5120, 5), (b"\x20", 0):
        cache.write_bytes(contents)
        close(host, show(host.start(), scene_pictures.fence()))
        assert f"pipeline cache: {size} KB loaded" in host.log()


def test_command_files_and_hotkeys_act(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "still").start()
    window = show(host, scene_pictures.still())
    command(host, "dump_request", "", "[native] F9: dumping guest frame")
    command(host, "diag_mode", "7", "tree diagnostic mode 2 (no_cull)")
    press(host, window, "F11", "tree diagnostic mode 3 (flat)")
    press(host, window, "F9", "[native] F9: dumping guest frame")
    press(host, window, "F8", "[native] F8: replay is off")

    # A key held down acts once. F9 acting meanwhile shows that the keys were looked at again.
    modes = host.log().count("tree diagnostic mode")
    host.desktop.xdotool("windowactivate", "--sync", window, "keydown", "F11")
    host.wait_for_log("tree diagnostic mode 4", 1)
    press(host, window, "F9", "[native] F9: dumping guest frame")
    host.desktop.xdotool("keyup", "F11")
    assert host.log().count("tree diagnostic mode") == modes + 1

    (host.logs / "menu_toggle").touch()
    host.wait_for(lambda: not scene_pictures.matches(desktop.screenshot(window), scene_pictures.still()),
                  "the menu")
    assert not (host.logs / "menu_toggle").exists()
    close(host, window)


def test_logs_missing_shaders_and_the_benchmark(tmp_path, desktop):
    host = Host(tmp_path, desktop, "penumbra")
    host.start(sarn_native_compile=False, sarn_native_ab="sarn_native_vsync=true|false")
    host.wait_for_log("no SPIR-V for ps D258EBE32001470C")
    host.wait_for_log("A/B sarn_native_vsync = true: ")
    assert re.search(r"= true: [\d.]+ fps \(.*\) \| = false: [\d.]+ fps", host.log())
    assert "presented 900 frames (guest frame 899, dropped 0)" in host.log()
    assert "Validation Error" not in host.output()

"""The real host is ended, closed and killed at awkward moments.

SARN_RESTARTS is the number of starts of each test that repeats itself.
"""

import os
import signal
import subprocess

import pytest

import scene_pictures
from background_test import PlainHost, close, show
from harness import BIN, WINDOWS, game_image, wait_for

RESTARTS = int(os.environ.get("SARN_RESTARTS", 6))
SCENES = ["default", "streaming", "query", "fence", "command_buffer"]
SETTING = "sarn_native_texture_recheck_frames"


def varied_flags(folder, start):
    """Every third start is cold, so that tools are running when it ends."""
    return dict(sarn_native_record_thread=start % 2 == 1,
                sarn_native_spirv_dir=folder / f"spirv{start // 3}")


def test_game_ends_in_its_first_frames(tmp_path, desktop):
    host = PlainHost(tmp_path, desktop)
    for start in range(RESTARTS):
        host.image.write_bytes(game_image(SCENES[start % len(SCENES)], frames=1 + start * 3 % 17))
        assert host.run(**varied_flags(tmp_path, start)) == 0
        assert "Execution complete" in host.log()


def test_window_is_closed_during_start_up(tmp_path, desktop):
    moments = ["", "[native] using", "init: swap chain", "init: done", "[native] present"]
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop)
    for start in range(RESTARTS):
        host.image.write_bytes(game_image(SCENES[start // 2 % len(SCENES)]))
        host.start(**varied_flags(tmp_path, start))
        host.wait_for_log(moments[start % len(moments)])
        window = desktop.find_window("^Sarn$" if WINDOWS else "^sarn ")
        close(host, window)


def start_writing_everything(folder, desktop, env=None):
    """A first start, which saves shaders, caches and, over an older file, the settings."""
    host = PlainHost(folder, desktop, "still")
    (folder / "sarn_settings.ini").write_text(f"{SETTING}=7\n")
    (host.logs / "menu_set").write_text("sarn_native_exact_cache=true")
    return host.start(env)


def assert_next_start_is_sound(host):
    assert host.wait() == -signal.SIGKILL
    wait_for(lambda: not host.desktop.xdotool("search", "--onlyvisible", "--name", "^sarn"),
             "the X server to drop the dead host's windows")
    for module in (host.folder / "spirv").glob("*.spv"):
        subprocess.run(["spirv-val", "--target-env", "vulkan1.1", module], check=True)
    close(host, show(host.start(), scene_pictures.still()))
    assert f"setting {SETTING} = 7" in host.log()
    assert "failed to compile" not in host.log() and "differs" not in host.log()


@pytest.mark.parametrize("path, count", [
    ("shader_cache/vs_", 1), (".hlsl", 1), (".spv", 1), ("/pipelines.bin", 3),
    ("vk_pipelines.bin", 1), ("sarn_settings.ini", 1)])
def test_android_is_killed_halfway_through_a_write(tmp_path, desktop, path, count):
    desktop.start_window_manager()
    assert_next_start_is_sound(start_writing_everything(
        tmp_path / "host", desktop,
        {"LD_PRELOAD": str(BIN / "torn_write.so"), "TEAR_PATH": path, "TEAR_COUNT": count}))


def test_is_killed_while_its_files_appear(tmp_path, desktop):
    """Its tools are left running, as they would be."""
    desktop.start_window_manager()
    for start in range(RESTARTS // 2):
        host = start_writing_everything(tmp_path / str(start), desktop)
        files = 2 + start * 3 % 10  # It makes eleven.
        host.wait_for(lambda: len([*host.folder.glob("shader_cache/*"),
                                   *host.folder.glob("spirv/*")]) >= files, f"{files} files")
        host.process.kill()
        assert_next_start_is_sound(host)

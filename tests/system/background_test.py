"""Shaders and pipelines that the real host makes while the game runs."""

import contextlib
import pathlib
import re
import shutil
import struct
import subprocess

import scene_pictures
from harness import WINDOWS, game_image, wait_for
from playing import PlainHost, close, game_window, show

PENUMBRA = "ps_D258EBE32001470C"


def wrap_glslang(folder, commands):
    """An environment in which the HLSL compiler, on either host, first runs the commands."""
    wrapper = folder / "slow" / "glslangValidator"
    wrapper.parent.mkdir()
    wrapper.write_text(f'#!/bin/sh\n{commands}\nexec {shutil.which(wrapper.name)} "$@"\n')
    wrapper.chmod(0o755)
    return {"PATH": f"{wrapper.parent}:/usr/bin:/bin"}


def hold_until(file):
    """Also ends with the compiler, so that a failing test leaves nothing behind."""
    return f"while [ ! -e '{file}' ]; do kill -0 $PPID || exit 1; sleep 0.1; done"


def test_cold_start_with_a_slow_tool_then_warm_start(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path / "mein Spïel ゲーム", desktop, "still")
    dumped, saved = host.folder / "dumped", host.folder / "shader_cache"
    host.start(wrap_glslang(tmp_path, hold_until(tmp_path / "go")), sarn_native_shader_dump=dumped)
    host.wait_for_log("shaders not ready")
    assert not list((host.folder / "spirv").glob("*.spv"))
    (tmp_path / "go").touch()
    close(host, show(host, scene_pictures.still()))

    containers = {file.name: file.read_bytes() for file in dumped.iterdir()}
    assert len(containers) >= 3
    assert {file.name: file.read_bytes() for file in saved.glob("?s_*.bin")} == containers
    for module in (host.folder / "spirv").glob("*.spv"):
        subprocess.run(["spirv-val", "--target-env", "vulkan1.1", module], check=True)

    warmup_file = (saved / "pipelines.bin").read_bytes()
    host.start()
    host.wait_for_log("warm-up done")
    close(host, show(host, scene_pictures.still()))
    assert re.search(r"warm-up: compiling (\d+) pipelines", host.log())
    assert "new shaders" not in host.log() and "differs" not in host.log()
    assert (saved / "pipelines.bin").read_bytes() == warmup_file


def test_makes_and_uses_the_tiles_variant(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "penumbra").start()
    close(host, show(host, scene_pictures.penumbra(variant=True)))
    assert (tmp_path / "spirv" / f"{PENUMBRA}_tiles2.spv").exists()
    host.start(sarn_native_tile_penumbra_all=False)
    close(host, show(host, scene_pictures.penumbra(variant=False)))


def running(pids):
    """Those of the processes that have not ended."""
    def ended(pid):
        with contextlib.suppress(OSError):
            return pathlib.Path("/proc", pid, "stat").read_text().rpartition(") ")[2][0] == "Z"
        return True

    return [pid for pid in pids if not ended(pid)]


def test_a_hung_or_failing_tool_loses_only_its_shader_and_ends_with_the_host(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "still")
    expected = scene_pictures.still()
    expected.paste(expected.getpixel((0, 0)), (0, 400, 760, 600))  # The textured squares.
    hung = tmp_path / "hung.txt"  # The ids of the hung tool and of the compiler that runs it.
    for name, fault in (("hung", f"echo $$ $PPID >'{hung}'; {hold_until(tmp_path / 'never')}"),
                        ("failing", "exit 1")):
        folder = tmp_path / name
        folder.mkdir()
        commands = f"""for file; do :; done
            if grep -qF 'tfetch2D(0' "$file"; then {fault}; fi"""
        host.start(wrap_glslang(folder, commands), sarn_native_spirv_dir=folder / "spirv")
        window = show(host, expected)
        if name == "failing":
            host.wait_for_log("failed to compile (1 failures); its draws stay skipped")
        else:
            host.wait_for(lambda: hung.exists() and len(hung.read_text().split()) == 2, "the hung tool")
        close(host, window)
        if name == "hung":
            pids = hung.read_text().split()
            wait_for(lambda: not running(pids), "the hung tool to end with the host",
                     explain=lambda: running(pids))


def test_the_record_thread_draws_the_same_pixels(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop)
    for scene in ("still", "query", "vertex_fetch"):
        host.image.write_bytes(game_image(scene))
        pictures = []
        for deferred in (False, True):
            host.start(sarn_native_record_thread=deferred)
            window = show(host, getattr(scene_pictures, scene)())
            pictures.append(desktop.screenshot(window))
            close(host, window)
        assert pictures[0].tobytes() == pictures[1].tobytes(), scene


def test_a_damaged_module_loses_only_its_draws(tmp_path, desktop):
    """At start-up the warm-up reads the module first, without a warm-up file the draw does."""
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "still")
    close(host, show(host.start(), scene_pictures.still()))
    vertex, pixel = (sorted((tmp_path / "spirv").glob(f"{stage}_*.spv"))[0] for stage in ("vs", "ps"))
    module = vertex.read_bytes()
    warm_up = tmp_path / "shader_cache" / "pipelines.bin"
    records = warm_up.read_bytes()
    # The first "main" of a module is its entry point's name: entry points come before names.
    damaged = {"id bound": module[:12] + struct.pack("<I", 0xFFFFFFFF) + module[16:],
               "cut to half": module[:len(module) // 2],
               "pixel shader": pixel.read_bytes(),
               "entry point": module.replace(b"main\0", b"xain\0", 1)}
    for kind, bytes_ in damaged.items():
        for at_start_up in (True, False):
            vertex.write_bytes(bytes_)
            if at_start_up:
                warm_up.write_bytes(records)
            else:
                warm_up.unlink()
            host.start()
            host.wait_for_log(f"{vertex.name} is no usable vs shader")
            if kind == "entry point":
                assert "(entry point not named main)" in host.log()
            host.wait_for_log("lost draws")
            if at_start_up:
                host.wait_for_log("warm-up done")
            close(host, game_window(host))


def test_a_damaged_container_that_a_full_disk_cut_short_is_saved_again(tmp_path, desktop):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "still")
    close(host, show(host.start(), scene_pictures.still()))
    container = sorted((tmp_path / "shader_cache").glob("vs_*.bin"))[0]
    whole = container.read_bytes()
    container.write_bytes(whole[:len(whole) // 2])
    (tmp_path / "spirv" / container.with_suffix(".spv").name).unlink()
    close(host, show(host.start(), scene_pictures.still()))
    assert container.read_bytes() == whole
    assert f"{container.name}: {len(whole) // 2} of its {len(whole)} bytes" in host.log()
    assert "failed to compile" not in host.log()


def test_two_hosts_in_one_folder_compile_side_by_side(tmp_path, desktop):
    """Both compile every shader, and each shader in both at the same moment: the HLSL compiler
    of either host goes on only when the other's has come as far with the same shader."""
    desktop.start_window_manager()
    first = PlainHost(tmp_path, desktop, "streaming", shaders=24)
    second = first.twin("second")
    met = tmp_path / "met"
    met.mkdir()
    env = wrap_glslang(tmp_path, f"""for word; do if [ -s "$word" ]; then input=$word; fi; done
        shader=$(cksum <"$input" | cut -d ' ' -f 1)
        touch '{met}'/$shader.$$
        while [ $(ls '{met}' | grep -c "^$shader[.]") -lt 2 ]; do
          kill -0 $PPID || exit 1; sleep 0.01
        done""")
    hosts = (first.start(env), second.start(env))

    def all_drawn(host):
        assert "failed to compile" not in host.log()
        return "(0 vs / 0 ps without SPIR-V" in host.log()

    for host in hosts:
        host.wait_for(lambda: all_drawn(host), "every shader compiled")
    windows = desktop.xdotool("search", "--onlyvisible", "--name", "^Sarn$" if WINDOWS else "^sarn ")
    assert len(windows.split()) == 2
    for window in windows.split():
        desktop.wmctrl("-i", "-c", window)
    assert [host.wait() for host in hosts] == [0, 0]
    assert len(list(met.iterdir())) >= 2 * 24
    assert not [*tmp_path.glob("spirv/*.tmp"), *tmp_path.glob("shader_cache/*.tmp")]

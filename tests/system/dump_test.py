"""Frame dumps and diagnostic modes in the real host, asked for as a developer would."""

import re

import pytest
from PIL import Image

import scene_pictures
from harness import Host
from playing import command


def dump(host):
    """Asks for a dump and returns its folder."""
    count = host.log().count("[native] dumped ") + 1
    command(host, "dump_request")
    host.wait_for_log("[native] dumped ", count)
    frame = re.findall(r"dumped \d+ resolves of frame (\d+) to ", host.log())[-1]
    return host.logs / "native_dump" / f"frame_{frame}"


def last_resolve(folder):
    """The exact texels of the front buffer."""
    file = max(folder.glob("*.raw"))
    width, height, pitch = map(int, re.search(r"_f20_(\d+)x(\d+)_r(\d+)", file.name).groups())
    assert file.stat().st_size == pitch * height * 4
    return Image.frombytes("RGB", (width, height), file.read_bytes(), "raw", "RGBX", pitch * 4)


def is_flat(pixel):
    return pixel[0] == pixel[2] >= 140 and pixel[1] == 0


@pytest.mark.parametrize("scale", [1, 0.5])
def test_command_files_dump_a_frame_and_switch_the_mode(tmp_path, desktop, scale):
    host = Host(tmp_path, desktop, "still").start(
        {"SARN_NATIVE_DIAG_VS": "ALL"}, sarn_native_render_scale=scale, sarn_touch_controls=False,
        sarn_native_record_thread=scale != 1)
    window = desktop.find_window("^[Ss]arn")
    still = scene_pictures.still()
    centres = [(110 + 240 * column, y) for column in range(5) for y in (176, 448)]

    def on_screen():
        screen = desktop.screenshot(window).resize(still.size, Image.NEAREST)
        return [screen.getpixel(centre) for centre in centres]

    def shows_still():
        return on_screen() == [still.getpixel(centre) for centre in centres]

    host.wait_for(shows_still, "the picture")
    folder = dump(host)
    assert scene_pictures.matches(last_resolve(folder), still.reduce(round(1 / scale)))
    (presented,) = folder.glob("*_FFFF0000_f20_1280x720.ppm")
    assert scene_pictures.matches(Image.open(presented), still.reduce(2))
    (compressed,) = folder.glob("tex_00_*.ppm")
    assert Image.open(compressed).getpixel((0, 0)) == scene_pictures.RED
    draws = re.findall("^draw prim=", (folder / "commands.txt").read_text(), re.MULTILINE)
    assert len(draws) >= 10 and (folder / "draws.bin").stat().st_size == 8208 * len(draws)

    command(host, "diag_mode", "3\n")
    host.wait_for(lambda: all(map(is_flat, on_screen())), "flat colours")
    assert "[native] tree diagnostic mode 3 (flat)" in host.log()
    command(host, "diag_mode", "0")
    host.wait_for(shows_still, "the picture again")
    assert "Validation Error" not in host.output()

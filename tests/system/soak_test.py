"""A long run of the real host, in which nothing may grow. SARN_SOAK_FRAMES makes it longer."""

import itertools
import json
import os

import scene_pictures
from background_test import PlainHost, close
from harness import ROOT
from playing import game_window

FRAMES = int(os.environ.get("SARN_SOAK_FRAMES", 0))
SIZES = [(640, 360), (480, 400), (700, 300)]
CHANGES = ["sarn_native_vsync=true", "sarn_native_record_thread=true", "sarn_touch_controls=true",
           "sarn_native_max_anisotropy=2", "sarn_native_vsync=false", "sarn_touch_controls=false",
           "sarn_native_record_thread=false", "sarn_native_max_anisotropy=16"]

# How far a figure's least value in a round may rise. The caches shed once in 60 frames what the
# scene adds in each. Any other object gets less than a leak with every resize would need.
SLACK = dict(resident_kb=32_000, heap_kb=2_000, VkBuffer=60, VkImage=60, VkImageView=120)
MEMORY = {"resident_kb", "heap_kb"}
OBJECT_SLACK = 2


class Census:
    """The host's memory and live Vulkan objects at every tenth frame, by instruments/census_layer."""

    def __init__(self, folder):
        self._file = folder / "census.jsonl"
        self._file.touch()
        self._taken = 0
        library = ROOT / "build" / "linux" / "bin" / "census_layer.so"
        (folder / "census_layer.json").write_text(json.dumps({
            "file_format_version": "1.1.0",
            "layer": dict(name="VK_LAYER_SARN_census", type="GLOBAL", library_path=str(library),
                          api_version="1.3.0", implementation_version="1", description="Census")}))
        self.env = {"CENSUS_FILE": str(self._file), "VK_ADD_LAYER_PATH": str(folder),
                    "VK_INSTANCE_LAYERS": "VK_LAYER_SARN_census:" + os.environ["VK_INSTANCE_LAYERS"]}

    def take(self):
        """The lines since the last call."""
        text = self._file.read_text()
        lines = text[self._taken:text.rfind("\n") + 1]
        self._taken += len(lines)
        return [json.loads(line) for line in lines.splitlines()]


def play_round(host, window, census):
    """Makes every change, each with a resize. The host takes one in 64 frames at most."""
    for change, size in zip(CHANGES, itertools.cycle(SIZES)):
        host.desktop.xdotool("windowsize", window, *size)
        (host.folder / "menu_set").write_text(change)
        (host.folder / "menu_set").rename(host.logs / "menu_set")
        host.wait_for(lambda: not (host.logs / "menu_set").exists(), change)
    lines = census.take()
    return {name: min(line[name] for line in lines) for name in lines[0]}


def shows_a_whole_frame(desktop, window):
    """The newest square's colour tells which frame it must be."""
    picture = desktop.screenshot(window)
    if picture is None or picture.size != scene_pictures.SIZE:
        return False
    colours = [picture.getpixel((80 + k % 8 * 158, 280 + k // 8 * 158)) for k in range(16)]
    newest = max(red + 256 * green for red, green, _ in colours)
    return picture.tobytes() == scene_pictures.streaming(newest + 1).tobytes()


def whole_frame_window(host):
    """The window once it shows a whole frame. It is looked up at every try: Wine may give a
    starting window a new X window."""
    window = game_window(host)
    return shows_a_whole_frame(host.desktop, window) and window


def test_memory_and_vulkan_objects_stay_flat(tmp_path, desktop):
    desktop.start_window_manager()
    census = Census(tmp_path)
    host = PlainHost(tmp_path / "host", desktop, "streaming")
    host.start(census.env, sarn_native_texture_budget_mb=64, sarn_native_buffer_budget_mb=1)
    window = host.wait_for(lambda: whole_frame_window(host), "every shader")
    play_round(host, window, census)  # Fills the caches, and makes what a setting needs only once.

    first = last = play_round(host, window, census)
    assert first["VkImage"] >= 16 and first["VkPipeline"] >= 8, "the census misses objects"
    # Memory is judged from half-way on: the driver's memory blocks are touched page by page as the
    # caches place their objects, which adds resident pages for thousands of frames without a leak.
    memory_from = first
    while last is first or last["frame"] < FRAMES:
        last = play_round(host, window, census)
        if memory_from["frame"] < FRAMES // 2 <= last["frame"]:
            memory_from = last
        grown = {name: (since[name], least) for name, least in last.items() if name != "frame"
                 for since in [memory_from if name in MEMORY else first]
                 if least - since[name] > SLACK.get(name, OBJECT_SLACK)}
        assert not grown, f"from frame {first['frame']} to {last['frame']}"

    desktop.xdotool("windowsize", window, *scene_pictures.SIZE)
    host.wait_for(lambda: shows_a_whole_frame(desktop, window), "the predicted picture")
    close(host, window)
    print(first, memory_from, last, sep="\n")

"""The real host notices when the game rewrites a texture in place."""

import re

from PIL import Image

import scene_pictures
from harness import game_image
from playing import PlainHost, close, show


def test_rewritten_rows_show_within_the_recheck_interval(tmp_path, desktop):
    before = scene_pictures.paint(background=scene_pictures.BLUE)
    after = scene_pictures.texture_rewrite()
    # A first run compiles the shaders, so that the others draw from their first frame on.
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, "texture_rewrite", at=0).start()
    close(host, show(host, after))

    # No spot check reads these rows. Every thirtieth frame is saved.
    host.image.write_bytes(game_image("texture_rewrite", at=59, frames=310))
    for watch in (True, False):
        shots = tmp_path / f"shots_{watch}"
        shots.mkdir()
        assert host.run({"SARN_NATIVE_SHOT_DIR": shots, "SARN_SHOT_SECS": 1},
                        sarn_native_write_watch=watch, sarn_native_write_watch_verify=True,
                        sarn_native_texture_recheck_frames=30,
                        sarn_native_async_pipelines=False) == 0
        saved = {int(re.search(r"\d+", file.name)[0]): file for file in shots.glob("*.ppm")}
        assert scene_pictures.matches(Image.open(saved[30]), before)
        assert scene_pictures.matches(Image.open(saved[90]), after)
        assert re.search(r"replay frame 150: .* 0 texture uploads", host.log())
        # The rewrite is the first write that the watch sees, which starts it.
        vouched = re.search(r"watch per frame: 1 textures .* 0 changes missed", host.log())
        assert bool(vouched) == watch

"""The synthetic game's scenes do what docs/synthetic-game.md says, in the real host."""

import pytest

import scene_pictures
from harness import ROOT, Host
from playing import PlainHost, close, show

CRASHING = {"null_read", "unimplemented"}
SCENES = sorted({file.stem for file in (ROOT / "standin/game/scenes").glob("*.cpp")} - CRASHING)
REPORTS = {
    "cutscene": "cutscene released frame=10 registers=kept",
    "pad": "pad buttons=0 left=0,0 right=0,0 triggers=0,0",
    "query": "query hidden=12345",
    "texture_rewrite": "texture rewritten",
}


# Enough frames for fenced_draws to go round the command ring.
@pytest.mark.parametrize("scene", SCENES)
def test_every_scene_plays_to_its_end(tmp_path, desktop, scene):
    host = Host(tmp_path, desktop, scene, frames=70)
    assert host.run(sarn_native="off", log_level="debug") == 0
    assert "finished after 70 frames" in host.log()
    assert REPORTS.get(scene, "") in host.log()


# background_test.py compares the pictures of still and penumbra.
@pytest.mark.parametrize("scene, parameters, picture", [
    ("command_buffer", {}, scene_pictures.command_buffer),
    ("cutscene", {"wild": 1}, lambda: scene_pictures.paint(background=scene_pictures.GREEN)),
    ("fence", {}, scene_pictures.fence),
    ("fenced_draws", {}, scene_pictures.fenced_draws),
    ("pad", {}, scene_pictures.idle_pad),
    ("query", {}, scene_pictures.query),
    ("streaming", {"until": 100}, lambda: scene_pictures.streaming(100)),
    ("texture_rewrite", {"at": 100}, scene_pictures.texture_rewrite),
    ("vertex_fetch", {}, scene_pictures.vertex_fetch),
])
def test_window_shows_the_predicted_picture(tmp_path, desktop, scene, parameters, picture):
    desktop.start_window_manager()
    host = PlainHost(tmp_path, desktop, scene, **parameters).start()
    close(host, show(host, picture()))

"""The synthetic game's scenes do what docs/synthetic-game.md says, in the real host."""

import pytest

from harness import ROOT, Host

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

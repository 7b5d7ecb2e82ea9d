"""Includes point one way, as docs/architecture.md describes."""

import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]

# What each folder may include besides itself. The folders above these join everything.
BASE = ["support", "platform", "base"]
PACKET = [*BASE, "native/xenos", "native/packet"]
MAY_INCLUDE = {
    "support": [],
    "launcher": ["support"],
    "render_interface": [],
    "src/platform": ["support", "render_interface"],
    "src/base": BASE,
    "src/patches": BASE,
    "src/native/probes": BASE,
    "src/native/xenos": [*BASE, "render_interface"],
    "src/native/packet": PACKET,
    "src/native/capture": PACKET,
    "src/native/menu": PACKET,
    "src/native/backend": [*PACKET, "render_interface", "spirv"],
    "src/native/renderer": [*PACKET, "render_interface", "native/capture", "native/backend",
                            "native/menu"],
    "sdk_app": BASE,
    "win32": BASE,
    "android": BASE,
}
SHARED_FOLDERS = ["src", "sdk_app", "render_interface"]


def includes(*folders):
    """Yields each file with each thing that it includes, quotes or brackets and all."""
    for folder in folders:
        files = [file for file in (ROOT / folder).rglob("*") if file.suffix in (".h", ".cpp")]
        assert files, folder
        for file in files:
            for include in re.findall(r'^#include (["<].*[">])', file.read_text(), re.MULTILINE):
                yield file.relative_to(ROOT).as_posix(), include


def test_folders_include_only_what_lies_below_them():
    def allowed(folder, include):
        return "/" not in include or include.startswith(
            tuple(f'"{each}/' for each in [folder.removeprefix("src/"), *MAY_INCLUDE[folder]]))

    assert not [(file, include) for folder in MAY_INCLUDE for file, include in includes(folder)
                if include[0] == '"' and not allowed(folder, include)]


def test_shared_code_knows_no_vulkan_operating_system_or_stand_in():
    outside = re.compile(r'<(vulkan/|volk|vk_mem|windows|unistd|pthread|sys/|X11/|android/)|"standin/')
    assert not [(file, include) for file, include in includes(*SHARED_FOLDERS)
                if outside.match(include) and not file.startswith("render_interface/vulkan/")]

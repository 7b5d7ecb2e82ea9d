"""Includes point one way, as docs/architecture.md describes."""

import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]

# What the files of each folder may include besides their own folder's. A file belongs to the
# deepest folder named here; its subfolders go with it unless they are named too.
BASE = ["support", "src/platform", "src/base"]
PACKET = [*BASE, "src/native/xenos", "src/native/packet"]
BACKEND = "src/native/backend"
# The backend's folders bottom-up, each with those of them that it may include; "" is the backend's
# own files. All may include what lies below the backend.
BACKEND_MAY_INCLUDE = {
    "watch": [],
    "frame": ["watch"],
    "targets": ["watch", "frame"],
    "textures": ["watch", "frame", "targets"],
    "geometry": ["watch", "frame", "targets", "textures"],
    "pipelines": ["watch", "frame", "targets", "textures", "geometry"],
    "draw": ["watch", "frame", "targets", "textures", "geometry", "pipelines"],
    "overlays": ["watch", "frame", "targets", "textures", "geometry", "pipelines"],
    "dump": ["watch", "frame", "targets", "textures", "geometry", "pipelines", "draw", "overlays"],
    "": ["watch", "frame", "targets", "textures", "geometry", "pipelines", "draw", "overlays",
         "dump"],
}
BACKEND_FOLDERS = [f"{BACKEND}/{folder}".rstrip("/") for folder in BACKEND_MAY_INCLUDE]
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
    **{f"{BACKEND}/{folder}".rstrip("/"): [*PACKET, "render_interface",
                                            *(f"{BACKEND}/{each}" for each in allowed)]
       for folder, allowed in BACKEND_MAY_INCLUDE.items()},
    # Only the renderer records through it.
    f"{BACKEND}/deferred": [*BASE, "render_interface"],
    "src/native/renderer": [*PACKET, "render_interface", "src/native/capture", "src/native/menu",
                            *BACKEND_FOLDERS, f"{BACKEND}/deferred"],
    "sdk_app": BASE,
    # The entry points start the host's entry sequence, in src/ itself.
    "win32": [*BASE, "src"],
    "android": [*BASE, "src"],
}
# Folders above all of the table, which join it: their own files may include anything.
JOINING = ["src", "src/native"]
SHARED_FOLDERS = ["src", "sdk_app", "render_interface"]
PRODUCT_FOLDERS = [*SHARED_FOLDERS, "win32", "android", "launcher", "support"]
# Where a quoted include is looked for, after the including file's own folder.
INCLUDE_ROOTS = [ROOT, ROOT / "src"]


def includes(*folders):
    """Yields each file with each thing that it includes, quotes or brackets and all."""
    for folder in folders:
        files = [file for file in (ROOT / folder).rglob("*") if file.suffix in (".h", ".cpp")]
        assert files, folder
        for file in files:
            for include in re.findall(r'^#include (["<].*[">])', file.read_text(), re.MULTILINE):
                yield file, include


def resolve(file, include):
    """The file of the tree that a quoted include names, as the compiler finds it; None for one that
    the build generates."""
    for folder in [file.parent, *INCLUDE_ROOTS]:
        if (folder / include[1:-1]).is_file():
            return (folder / include[1:-1]).resolve()
    return None


def owner(path):
    """The deepest folder of the table or of JOINING that holds `path`, or None."""
    named = [*MAY_INCLUDE, *JOINING]
    relative = path.relative_to(ROOT).as_posix()
    holders = [folder for folder in named if relative.startswith(folder + "/")]
    return max(holders, key=len, default=None)


def test_folders_include_only_what_lies_below_them():
    upward = []
    for folder in [folder for folder in MAY_INCLUDE if (ROOT / folder).is_dir()]:
        for file, include in includes(folder):
            target = resolve(file, include) if include[0] == '"' else None
            own = owner(file)
            if target is None or own != folder:
                continue
            theirs = owner(target)
            if theirs != own and theirs not in MAY_INCLUDE[own]:
                upward.append(f"{file.relative_to(ROOT).as_posix()}: {include}")
    assert not upward, "\n".join(["Includes that point up:", *sorted(upward)])


def test_the_table_names_every_folder_of_a_layered_one():
    # A folder inside one whose subfolders the table orders would otherwise take its parent's rights.
    layered = {folder.rsplit("/", 1)[0] for folder in MAY_INCLUDE if "/" in folder}
    unnamed = set()
    for folder in [*MAY_INCLUDE, *JOINING]:
        for file in (ROOT / folder).glob("*/**/*"):
            if file.suffix not in (".h", ".cpp"):
                continue
            holder = owner(file)
            directory = file.parent.relative_to(ROOT).as_posix()
            if directory != holder and holder in layered | set(JOINING):
                unnamed.add(directory)
    assert not unnamed
    assert not [folder for folder in MAY_INCLUDE if not (ROOT / folder).is_dir()]


def test_shared_code_knows_no_vulkan_operating_system_or_stand_in():
    def outside(folders, pattern):
        return [(file.relative_to(ROOT).as_posix(), include) for file, include in includes(*folders)
                if re.match(pattern, include)
                and not file.relative_to(ROOT).as_posix().startswith("render_interface/vulkan/")]

    assert not outside(SHARED_FOLDERS, r'<(windows|unistd|pthread|sys/|X11/|android/)')
    assert not outside(PRODUCT_FOLDERS, r'<(vulkan/|volk|vk_mem)|"standin/')

"""The game's sources in the shape of a code generator's output.

    python3 sources.py <folder>

The files compile by themselves, given the folder and <quor/ppc/...> on the include path.
"""

import pathlib
import sys

from plain_functions import plain_functions

GAME = pathlib.Path(__file__).resolve().parent
ROOT = GAME.parents[1]
SHARED_HEADERS = [ROOT / "standin/tools" / name
                  for name in ("shader_container.h", "penumbra_shader.h")]


def generated_files():
    """Maps each file's relative path to its bytes."""
    main = GAME / "main.cpp"
    others = sorted(set(GAME.rglob("*.cpp")) - {main})
    scenes = [source.stem for source in others if source.parent.name == "scenes"]
    files = {path.relative_to(ROOT).as_posix(): path.read_text()
             for path in [*GAME.rglob("*.h"), *SHARED_HEADERS]}
    files["game_scenes.inc"] = "".join(f"GAME_LISTED_SCENE({scene})\n" for scene in scenes)
    files["sarn_init.cpp"] = main.read_text()
    units = [plain_functions(GAME / "functions.txt", others)]
    units += [source.read_text() for source in others]
    files |= {f"sarn_recomp.{number}.cpp": text for number, text in enumerate(units)}
    return {name: text.encode() for name, text in sorted(files.items())}


def write_generated_files(folder):
    for name, content in generated_files().items():
        path = pathlib.Path(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)


if __name__ == "__main__":
    write_generated_files(sys.argv[1])

"""Assembles build/release from the built presets, and writes the synthetic discs to build/discs."""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path += [str(ROOT / "standin/discs"), str(ROOT / "standin/game"), str(ROOT / "standin/phones")]
from game_discs import GameDiscs, write_folder  # noqa: E402
from image import game_image  # noqa: E402
from placeholders import write_placeholders  # noqa: E402

BUILD = ROOT / "build"
WINDOWS = BUILD / "windows/bin"
KIT = ROOT / "standin/tools/codegen/kit"


def copy(source, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy(source, target)


def with_imported_libraries(names):
    """The programs and each library of ours that they load, but for the one the launcher builds."""
    found = list(names)
    for name in found:
        imports = subprocess.check_output(["llvm-readobj-19", "--coff-imports", WINDOWS / name],
                                          text=True)
        for library in re.findall(r"Name: (\S+)", imports):
            if library not in [*found, "sarn_game.dll"] and (WINDOWS / library).exists():
                found.append(library)
    return found


def add_programs(release):
    programs = "sarn.recomp.launcher.exe", "sarn_fast.exe", "quorgpu-xenos.dll"
    for name in with_imported_libraries(programs):
        copy(WINDOWS / name, release / name)


def add_tools(release):
    copy(WINDOWS / "tools/quorlinkrd.exe", release / "quorlinkrd.exe")
    for name in "XenosRecomp.exe", "dxc.exe", "shader_common.h":
        copy(WINDOWS / "tools" / name, release / "tools" / name)
    for name in "clang++.exe", "lld-link.exe":
        copy(WINDOWS / "tools/forwarder.exe", release / "tools/llvm/bin" / name)


def add_game_kit(release, discs):
    kit = release / "tools/game_dll"
    shutil.copytree(KIT, kit)
    shutil.copytree(ROOT / "standin/sdk/include/quor/ppc", kit / "fs/include/quor/ppc")
    for name in "sarn_fast.def", "sarn_game.def", "sarn_hooks.h":
        copy(BUILD / "windows/bindings" / name, kit / "interface" / name)
    (kit / "expected.txt").write_text(discs.release_list(reference_code(discs)))


def add_phone_kits(release):
    arm64 = BUILD / "arm64"
    for name in "libsarn_fast.so", "libquorruntime.so":
        copy(arm64 / "bin" / name, release / "android/link" / name)
    for phone, names in (("android", ["sarn_game.exports"]),
                         ("ios", ["ios/sarn_game.exports", "ios/sarn_game.undefs"])):
        for name in *names, "sarn_hooks.h":
            copy(arm64 / "bindings" / name, release / phone / "interface" / pathlib.Path(name).name)
        shutil.copytree(ROOT / "standin/sdk/include/quor/ppc", release / phone / "include/quor/ppc")
    write_placeholders(release)


def reference_code(discs):
    """What the code generator makes of the discs' executables, as {path: bytes}."""
    with tempfile.TemporaryDirectory() as work:
        partition = KIT / "codegen.partition.json"
        write_folder(work, {"assets/default.xex": discs.disc2["default.xex"],
                            "assets/default.xexp": discs.update["default.xexp"],
                            f"generated/default/{partition.name}": partition.read_bytes()})
        subprocess.run([BUILD / "linux/bin/tools/quorlinkrd", "--log-level", "info", "codegen",
                        KIT / "sarn_manifest.toml"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        output = pathlib.Path(work, "generated/default")
        return {path.relative_to(output).as_posix(): path.read_bytes()
                for path in output.rglob("*") if path.is_file() and path.name != partition.name}


def main():
    discs = GameDiscs.around(game_image())
    discs.write_images(BUILD / "discs")

    release, unfinished = BUILD / "release", BUILD / "release.part"
    shutil.rmtree(unfinished, ignore_errors=True)
    add_programs(unfinished)
    add_tools(unfinished)
    add_game_kit(unfinished, discs)
    add_phone_kits(unfinished)
    shutil.rmtree(release, ignore_errors=True)
    unfinished.rename(release)


if __name__ == "__main__":
    main()

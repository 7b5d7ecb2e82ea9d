"""The game builds as the presets build it and as the launcher does, with the same exports."""

import os
import pathlib
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]
BUILD = ROOT / "build" / os.environ["SARN_PRESET"]
sys.path.insert(0, str(ROOT / "standin/game"))
from sources import write_generated_files  # noqa: E402

COMMON_FLAGS = ["-nostdinc++", "-nostdlibinc", "-O2", "-std=gnu++23", "-fno-exceptions",
                "-fno-rtti", "-fno-threadsafe-statics", "-fno-math-errno", "-w"]
TARGET_FLAGS = {
    "windows": ["--target=x86_64-pc-windows-msvc", "-march=x86-64-v3", "-msse4.1"],
    "android": ["--target=aarch64-linux-android30", "-fPIC", "-fno-semantic-interposition",
                "-fno-stack-protector", "-march=armv8.2-a+lse+rcpc+dotprod"],
    "iphone": ["--target=arm64-apple-ios17.0", "-fno-stack-protector", "-mcpu=apple-a14"],
}
# What a compiler may call even in freestanding code.
COMPILER_SUPPORT = {"memcpy", "memmove", "memset", "bzero", "_fltused", "__chkstk"}


def output(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout


def listed(module):
    return set((BUILD / f"bindings/{module}.def").read_text().split("EXPORTS")[1].split())


def symbols(*arguments):
    return set(output("llvm-nm-19", "--format=just-symbols", *arguments).split())


@pytest.mark.parametrize("target", TARGET_FLAGS)
def test_launcher_flags_give_a_freestanding_library(tmp_path, target):
    write_generated_files(tmp_path)

    def compile_source(source):
        output("clang++-19", *TARGET_FLAGS[target], *COMMON_FLAGS, "-isystem",
               ROOT / "standin/sdk/include", "-I", tmp_path, "-c", source, "-o", f"{source}.obj")
        return f"{source}.obj"

    with ThreadPoolExecutor(3) as pool:
        objects = list(pool.map(compile_source, tmp_path.glob("*.cpp")))

    def names(option):
        prefix = "_" if target == "iphone" else ""
        return {name.removeprefix(prefix) for name in symbols(option, *objects) if ":" not in name}

    defined = names("--defined-only")
    assert listed("sarn_game") <= defined
    assert not listed("sarn_fast") & defined
    assert names("--undefined-only") - defined - COMPILER_SUPPORT <= listed("sarn_fast")
    assert not [name for name in defined if "_GLOBAL__sub_I" in name], "a static initialiser"


def test_preset_library_has_exactly_the_listed_exports():
    if (library := BUILD / "bin/sarn_game.dll").exists():
        table = output("llvm-readobj-19", "--coff-exports", library)
        exports = set(re.findall(r"Name: (\S+)", table))
    else:
        exports = symbols("--dynamic", "--defined-only", BUILD / "bin/libsarn_game.so")
    assert exports == listed("sarn_game")
    assert len(exports) == 2931 + 1

"""The real launcher's phone builds, judged by unzip, LLVM's tools, spirv-val and the hosts."""

import hashlib
import random
import shutil
import subprocess
import sys
import zipfile

import scene_pictures
from harness import ROOT, Host
from playing import PlainHost, close, show
from release_folder import IMAGES, Release

PICTURES = {"still": scene_pictures.still(), "vertex_fetch": scene_pictures.vertex_fetch(),
            "penumbra": scene_pictures.penumbra()}


def output(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout


def play(release, folder, scene):
    """Lets the Windows host meet a scene's shaders, and save and compile them as in real play."""
    host = Host(folder / f"windows_{scene}", release.desktop, scene)
    host.start(sarn_native_spirv_dir=release.data / "spirv", sarn_fps_limit=5)
    host.wait_for_log("[native] frame ")
    host.wait_for(lambda: (saved := list(release.data.glob("shader_cache/?s_*.bin"))) and all(
        (release.data / "spirv" / f"{file.stem}.spv").exists() for file in saved), "the shaders")
    host.process.kill()


def build(release, phone):
    code, log = release.run(f"--{phone}", f"{phone}_unattended.txt")
    assert code == 0 and log.endswith("\ndone\n"), log
    return log


def unpack(archive, folder, packed, prefix=""):
    """Also has Python's reader check every header against the packed folder."""
    output("unzip", "-t", archive)
    output("unzip", "-q", archive, "-d", folder)
    names = zipfile.ZipFile(archive).namelist()
    assert names == sorted(names)
    members = output(sys.executable, ROOT / "tests/launcher/read_zip.py", archive, packed, prefix)
    assert all(line.endswith(" ok") for line in members.splitlines()[1:]), members
    return folder


def expect_modules(folder, release):
    """Returns the modules' assembly text."""
    def names(spirv):
        return {file.name for file in spirv.iterdir()}

    assert names(folder) == names(release.data / "spirv")
    assert any(name.endswith(".indirect") for name in names(folder))
    for module in folder.glob("*.spv"):
        output("spirv-val", "--target-env", "vulkan1.1", module)
    return "".join(output("spirv-dis", module) for module in folder.glob("*.spv"))


def expect_pictures(desktop, folder, spirv):
    for scene, picture in PICTURES.items():
        host = PlainHost(folder / scene, desktop, scene, preset="linux")
        host.start(sarn_native_spirv_dir=spirv, sarn_native_compile=False, sarn_fps_limit=10)
        close(host, show(host, picture))


def check_android(release, folder):
    build(release, "android")
    archive = release.root / "android/sarn-android-pack.zip"
    pack = unpack(archive, folder / "pack", release.root / "android/pack")
    digest = hashlib.sha256((ROOT / "build/arm64/bin/libsarn_fast.so").read_bytes()).hexdigest()
    assert (pack / "pack.txt").read_bytes() == f"sarn-recomp android pack 1\r\nshell {digest}\r\n".encode()
    header = output("llvm-readelf-19", "--file-header", "--dynamic", pack / "libsarn_game.so")
    assert "AArch64" in header and "Shared library: [libsarn_fast.so]" in header
    assert "Int64" not in expect_modules(pack / "spirv", release)

    phone = Host(folder / "phone", release.desktop, "default", preset="arm64", frames=20)
    (phone.folder / "libsarn_game.so").unlink()
    shutil.copy(pack / "libsarn_game.so", phone.folder)
    like_android = {"SDL_VIDEO_DRIVER": "dummy", "LD_LIBRARY_PATH": phone.folder}
    assert phone.run(like_android, sarn_native="off", log_level="debug") == 0
    assert "finished after 20 frames" in phone.log()

    expect_pictures(release.desktop, folder / "packed", pack / "spirv")
    expect_pictures(release.desktop, folder / "unchanged", release.data / "spirv")

    first = archive.read_bytes()
    for tool in ("quorlinkrd.exe", "tools/dxc.exe", "tools/XenosRecomp.exe",
                 "tools/llvm/bin/clang++.exe", "tools/llvm/bin/lld-link.exe"):
        (release.root / tool).write_text("not a program")
    assert "0 newly translated, 0 failed" in build(release, "android")
    assert archive.read_bytes() == first


def check_iphone(release, folder):
    # Larger than the writer's buffer, so that it is read in pieces.
    assets = random.Random(1).randbytes(3 << 20 | 5)
    (release.root / "ios/SARN.app/Assets.car").write_bytes(assets)
    build(release, "iphone")
    ipa = unpack(release.root / "iphone/SARN.ipa", folder / "ipa", release.root / "iphone/Payload",
                 "Payload/")
    app = ipa / "Payload/SARN.app"
    assert (app / "Assets.car").read_bytes() == assets
    header = output("llvm-objdump-19", "--macho", "--private-headers", app / "sarn_game.dylib")
    assert "ARM64" in header and "DYLIB" in header and "@rpath/sarn_game.dylib" in header
    assert {file.name for file in app.iterdir() if file.stat().st_mode == 0o100755} == {
        "sarn", "sarn_game.dylib", "libquorruntime.dylib", "libquorgpu-xenos.dylib",
        "libMoltenVK.dylib"}
    assert (app / "Info.plist").stat().st_mode == 0o100644
    assert (app / "args.txt").read_bytes().decode().split("\r\n") == [
        "--gpu_plugin=xenos --headless=true",
        "--sarn_native=on --gpu_skip_rendering=true --gpu_skip_rendering_lag_ms=6",
        "--vsync=false --sarn_native_vsync=true --sarn_fps_limit=30",
        "--audio_device_frames=256",
        "--log_level=info --log_file=logs/sarn.log --log_max_file_size_mb=16 --log_max_files=2",
        "--sarn_native_texture_budget_mb=192",
        "--window_presenter=false",
        "--sarn_native_fetch_resolves=false", ""]
    expect_modules(app / "spirv", release)


# One test, since installing and playing take most of its time.
def test_phone_packages_from_an_installed_and_played_game(desktop, tmp_path):
    desktop.start_window_manager()
    release = Release(desktop, tmp_path)
    release.pick(*IMAGES)
    # As unpacked by a tool that keeps the attribute: each build must replace its copy.
    (release.root / "tools/game_dll/expected.txt").chmod(0o444)
    release.install()
    for scene in "default", *PICTURES:
        play(release, tmp_path, scene)
    check_iphone(release, tmp_path)
    check_android(release, tmp_path)

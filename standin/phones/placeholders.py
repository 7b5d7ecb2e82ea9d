"""The least that lets the launcher compile, link and pack for the phones. None of it runs on one.

A real release has the Android application, the iPhone application and the phones' headers here.
"""

import subprocess
import tempfile
import zipfile

NOTICE = "PLACEHOLDER: a real release has the phone's own file here.\n"

SYSTEM_LIBRARY = f"""--- !tapi-tbd
# {NOTICE}tbd-version: 4
targets: [ arm64-ios ]
install-name: /usr/lib/libSystem.B.dylib
exports:
  - targets: [ arm64-ios ]
    symbols: [ _bzero, _memcpy, _memmove, _memset, ___chkstk_darwin, dyld_stub_binder ]
...
"""


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def write_iphone_library(path):
    """A real Mach-O library, since the game library is linked against it."""
    with tempfile.NamedTemporaryFile(suffix=".o") as compiled:
        subprocess.run(["clang++-19", "--target=arm64-apple-ios17.0", "-x", "c", "-c", "-", "-o",
                        compiled.name], input=f'const char notice[] = "{NOTICE.strip()}";',
                       text=True, check=True)
        subprocess.run(["ld64.lld-19", "-arch", "arm64", "-platform_version", "ios", "17.0", "17.0",
                        "-dylib", "-install_name", f"@rpath/{path.name}", "-o", path, compiled.name],
                       check=True)


def write_placeholders(release):
    for phone in "android", "ios":
        write(release / phone / "include/simde/x86/sse4.1.h", f"// {NOTICE}")
    with zipfile.ZipFile(release / "android/SARN.apk", "w") as package:
        package.writestr("PLACEHOLDER.txt", NOTICE)

    application = release / "ios/SARN.app"
    for name in "sarn", "libquorgpu-xenos.dylib", "libMoltenVK.dylib", "Info.plist":
        write(application / name, NOTICE)
    write_iphone_library(application / "libquorruntime.dylib")
    write(release / "ios/libSystem_ios.tbd", SYSTEM_LIBRARY)

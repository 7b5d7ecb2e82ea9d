"""What the system tests share: the programs of a preset, a private desktop, and waiting.

CTest runs each test function through pytest with SARN_PRESET set, inside `./dev test` or
`./dev run`. A test's tmp_path stays in build/<preset>/scratch until its next run.
"""

import copy
import os
import pathlib
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parents[2]
PRESET = os.environ.get("SARN_PRESET", "linux")
WINDOWS = PRESET == "windows"
BIN = ROOT / "build" / PRESET / "bin"
EMULATORS = {"windows": ["wine"], "arm64": ["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"]}
PATIENCE = 240  # Seconds. Only a failing test waits this long.

sys.path.append(str(ROOT / "standin" / "game"))
from image import game_image


def wait_for(condition, what, timeout=PATIENCE, explain=None):
    """Polls until condition() is true, and returns its value. On a timeout the message ends with
    what explain() returns."""
    deadline = time.monotonic() + timeout
    while not (value := condition()):
        assert time.monotonic() < deadline, (
            f"timed out waiting for {what}" + (f":\n{explain()}" if explain else ""))
        time.sleep(0.05)
    return value


def windows_path(path):
    """The name under which a program running in Wine reaches a file."""
    return "Z:" + str(path).replace("/", "\\")


class Screen:
    """The X display that the environment names."""

    def __init__(self):
        self.env = dict(os.environ)

    def _output(self, *command):
        return subprocess.run([str(word) for word in command], env=self.env, timeout=PATIENCE,
                              capture_output=True).stdout

    def xdotool(self, *arguments):
        return self._output("xdotool", *arguments).decode()

    def wmctrl(self, *arguments):
        return self._output("wmctrl", *arguments).decode()

    def find_window(self, title):
        """Waits for a visible window whose title matches the regular expression."""
        return wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", title).split(),
                        f"a window named {title}")[0]

    def screenshot(self, window=None):
        """What the X server shows of a window, or of the whole screen, as an RGB image; None when
        the window has gone."""
        dump = self._output("xwd", "-silent", "-nobdrs", *(["-id", window] if window else ["-root"]))
        if not dump:
            return None
        fields = struct.unpack(">20I", dump[:80])
        header_size, size, pixel_bits, stride, colours = (
            fields[0], fields[4:6], fields[11], fields[12], fields[19])
        return Image.frombytes("RGB", size, dump[header_size + 12 * colours:], "raw",
                               "BGRX" if pixel_bits == 32 else "BGR", stride)


class Desktop(Screen):
    """An X display of the test's own, so that its windows, focus and input meet no other test's.

    With wine=True it has its own Wine prefix too: one prefix cannot serve two displays.
    Everything started on it ends with it. The fixture `desktop` makes one for the preset.
    """

    def __init__(self, size=(2560, 1440), wine=WINDOWS):
        super().__init__()
        self._processes = []
        self._prefix = None
        reader, writer = os.pipe()
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", f"{size[0]}x{size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[writer], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as pipe:
            self.env["DISPLAY"] = f":{int(pipe.readline())}"
        if wine:
            self._copy_wine_prefix()
        else:
            # The run's own prefix serves the Windows tests beside this one: whatever this test
            # starts must not reach its server.
            self.env.pop("WINEPREFIX", None)

    def _copy_wine_prefix(self):
        template = pathlib.Path(self.env["SARN_WINE_TEMPLATE"])
        self._prefix = pathlib.Path(tempfile.mkdtemp(dir=self.env["SARN_DESKTOP"])) / "wine"
        subprocess.run(["cp", "-al", template, self._prefix], check=True)
        subprocess.run(["cp", "--remove-destination", *template.glob("*.reg"), self._prefix],
                       check=True)
        self.env["WINEPREFIX"] = str(self._prefix)
        # Wine's services would otherwise inherit the first program's output and keep it open.
        quiet = dict(env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wineserver", "-p"], **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], **quiet)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self._prefix:
            subprocess.run(["wineserver", "-k"], env=self.env)
        for process in self._processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self._server.terminate()
        self._server.wait()
        if self._prefix:
            shutil.rmtree(self._prefix.parent, ignore_errors=True)

    def start(self, command, env=None, **options):
        """subprocess.Popen on this desktop; `env` adds to its environment."""
        process = subprocess.Popen([str(word) for word in command], env=self.env | (env or {}),
                                   stdin=subprocess.DEVNULL, start_new_session=True, **options)
        self._processes.append(process)
        return process

    def start_window_manager(self):
        """For tests that need keyboard focus, full screen or a close button (Alt+F4)."""
        self.start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Openbox announces itself before it listens, and a request that arrives in between lies
        # unread until another follows: a window would never be shown. So it must have answered one.
        wait_for(lambda: self.xdotool("set_num_desktops", 3, "get_num_desktops").strip() == "3",
                 "the window manager")


def mount_namespace(desktop):
    """The prefix that runs a program in a mount namespace of its own, in which it may mount what
    it likes. Wine's server is ended first, so that the program starts another in there."""
    namespace = ["unshare", "--map-root-user", "--mount"]
    trial = subprocess.run([*namespace, "true"], capture_output=True, text=True)
    assert trial.returncode == 0, f"the system refuses a mount namespace: {trial.stderr.strip()}"
    if WINDOWS:
        subprocess.run(["wineserver", "-k"], env=desktop.env, check=True)
        subprocess.run(["wineserver", "-w"], env=desktop.env, check=True)
    return namespace


def program_path(path, preset=PRESET):
    """The name under which the preset's programs reach a file."""
    return windows_path(path) if preset == "windows" else str(path)


class Host:
    """The real host with the synthetic game, installed in `folder`, which is its base folder.

        host = Host(tmp_path, desktop, "fence", frames=120)
        assert host.run(sarn_native_vsync=True) == 0

    The keywords after the scene are its parameters. A host may be started again once it has ended.
    """

    def __init__(self, folder, desktop, scene="default", preset=PRESET, **parameters):
        self.preset = preset
        self.program = "sarn_fast.exe" if preset == "windows" else "sarn_app"
        self.folder = pathlib.Path(folder)
        self.logs = self.folder / "logs"
        self.log_file = self.logs / "sarn.log"
        self.output_file = self.folder / "output.txt"
        self.image = self.folder / "game" / "default.xex"
        self.desktop = desktop
        self.process = None
        self.logs.mkdir(parents=True, exist_ok=True)
        self.image.parent.mkdir(exist_ok=True)
        self.image.write_bytes(game_image(scene, **parameters))
        programs = ROOT / "build" / preset / "bin"
        for pattern in [self.program, "*.dll", "*.so", "*.so.0"]:
            for file in programs.glob(pattern):
                os.link(file.resolve(), self.folder / file.name)
        (self.folder / "tools").symlink_to(programs / "tools")

    def launcher_flags(self):
        return dict(
            game_data_root=self.image.parent, user_data_root=self.folder / "user",
            update_data_root=self.folder / "update", log_file=self.log_file,
            sarn_native_spirv_dir=self.folder / "spirv", gpu_plugin="xenos", headless=True,
            log_level="info", log_max_file_size_mb=256, log_max_files=2, input_backend="xinput",
            sarn_native="on", sarn_fps_limit=0, gpu_skip_rendering=True,
            gpu_skip_rendering_lag_ms=4, vsync=False, sarn_native_vsync=False)

    def start(self, env=None, prefix=(), emulator=None, **flags):
        """Starts with the launcher's flags. A keyword adds or replaces one; None leaves it out.

        `env` adds to the environment, `prefix` goes before the command, and `emulator` replaces
        the preset's (such as wine). Paths are translated.
        """
        def text(value):
            if isinstance(value, pathlib.Path):
                return program_path(value, self.preset)
            return str(value).lower() if isinstance(value, bool) else str(value)

        arguments = [f"--{name}={text(value)}"
                     for name, value in (self.launcher_flags() | flags).items() if value is not None]
        if PRESET == "arm64":  # Its SDL is built without X11.
            env = {"SDL_VIDEO_DRIVER": "dummy"} | (env or {})
        self.log_file.unlink(missing_ok=True)
        with open(self.output_file, "wb") as output:
            self.process = self.desktop.start(
                [*prefix, *(emulator or EMULATORS.get(self.preset, [])), self.folder / self.program,
                 *arguments],
                env={name: text(value) for name, value in (env or {}).items()},
                cwd=self.folder, stdout=output, stderr=subprocess.STDOUT)
        return self

    def wait(self):
        """The exit code. Fails the test when Vulkan's validation or a sanitizer has complained."""
        code = self.process.wait(PATIENCE)
        output = self.output()
        print(output, self.log(), sep="\n")
        for complaint in ("Validation Error", "Sanitizer", "runtime error:"):
            assert complaint not in output
        return code

    def run(self, env=None, **flags):
        return self.start(env, **flags).wait()

    def log(self):
        return self._read(self.log_file)

    def output(self):
        """Standard output and error, with the file to which the Android host redirects them."""
        return self._read(self.output_file) + self._read(self.logs / "stderr.txt")

    def twin(self, name):
        """A second host in the same folder, which logs and prints to files of that name."""
        other = copy.copy(self)
        other.process = None
        other.log_file = self.logs / f"{name}.log"
        other.output_file = self.folder / f"{name}.txt"
        return other

    def wait_for(self, condition, what):
        """Like the function of that name, but fails at once when the host has ended. Either way
        the failure shows what the host printed and logged."""
        def printed():
            return f"{self.output()}\n{self.log()}"

        def holds():
            ended = self.process.poll() is not None
            value = condition()
            assert value or not ended, f"ended before {what}:\n{printed()}"
            return value

        return wait_for(holds, what, explain=printed)

    def wait_for_log(self, text, count=1):
        self.wait_for(lambda: self.log().count(text) >= count, f"the log line {text!r}")

    @staticmethod
    def _read(path):
        return path.read_text(errors="replace") if path.exists() else ""

"""The settings menu and the touch gamepad in the real host, used as a player would use them.

Positions are those of a 1280 x 720 screen, and grow with its height. The pictures that the tests
look at stay in their folders.
"""

import os
import socket

from harness import BIN, PATIENCE, WINDOWS, Host, mount_namespace, program_path
from playing import close, command, game_window

SETTINGS = [
    "sarn_fps_limit", "sarn_native_vsync", "sarn_native_fps", "sarn_native_tile_penumbra_all",
    "sarn_native_async_pipelines", "gpu_skip_rendering_lag_ms", "sarn_native_exact_cache",
    "sarn_native_texture_recheck_frames", "sarn_touch_controls"]
BACKGROUND = (32, 48, 64)
TITLE_BAR = (41, 74, 122)
FPS_CHECKBOX = (58, 217)
TOUCH_CHECKBOX = (58, 405)
IDLE = "buttons=0 left=0,0 right=0,0 triggers=0,0"


class Player:
    """Looks at the game's window and works its keyboard and mouse."""

    def __init__(self, host):
        self.host = host
        self.desktop = host.desktop
        self.window = None
        self.scale = 1

    def start(self, env=None, **flags):
        self.host.start(env, **(dict(sarn_fps_limit=30, log_level="debug") | flags))
        self.host.wait_for_log("[native] fence copies")
        self.window = self.desktop.find_window("^Sarn$" if WINDOWS else "sarn")
        self.desktop.xdotool("windowactivate", "--sync", self.window)
        return self

    def quit(self):
        close(self.host, self.window)

    def resize(self, width, height):
        self.desktop.xdotool("windowmove", self.window, 0, 0, "windowsize", self.window, width, height)
        self.scale = height / 720
        self.see("the game at its new size", lambda picture: picture.size == (width, height) and
                 picture.getpixel((width // 2, height - 4)) == BACKGROUND)

    def key(self, *keys):
        self.desktop.xdotool("key", *keys)

    def click(self, x, y):
        self.desktop.xdotool("mousemove", "--window", self.window, *self.at(x, y), "click", 1)

    def at(self, x, y):
        return round(x * self.scale), round(y * self.scale)

    def see(self, what, condition):
        def look():
            picture = self.desktop.screenshot(self.window)
            picture.save(self.host.folder / f"{what}.png", compress_level=1)
            return condition(picture) and picture

        return self.host.wait_for(look, what)

    def see_menu(self, shown=True):
        """The title bar's two ends: the window is in its place, has its width and has the focus."""
        return self.see("the menu" if shown else "no menu", lambda picture: all(
            (picture.getpixel(self.at(x, 50)) == TITLE_BAR) == shown for x in (42, 532)))

    def see_counter(self, shown=True):
        self.see("the counter" if shown else "no counter", lambda picture: (
            picture.getpixel((9, 9)) != BACKGROUND) == shown and
            picture.getpixel((4, 4)) == BACKGROUND)

    def settings(self):
        file = self.host.folder / "sarn_settings.ini"
        lines = file.read_text().splitlines()[1:] if file.exists() else []
        return dict(line.split("=") for line in lines)

    def wait_for_setting(self, name, value):
        self.host.wait_for(lambda: self.settings().get(name) == value, f"{name}={value}")

    def wait_for_pad(self, state):
        self.host.wait_for(lambda: self.host.log().rpartition(") pad ")[2].startswith(state),
                           f"the game to read {state}")


class Devices:
    """Fingers and a gamepad inside the host's SDL; see sdl_input_injector.cpp."""

    def __init__(self):
        name = f"sarn-input-{os.getpid()}"
        self.env = dict(LD_PRELOAD=BIN / "sdl_input_injector.so", INPUT_INJECTOR=name)
        self._server = socket.socket(socket.AF_UNIX)
        self._server.bind("\0" + name)
        self._server.listen()
        self._connection = None

    def send(self, *words):
        if not self._connection:
            self._connection = self._server.accept()[0]
            self._connection.settimeout(PATIENCE)
        self._connection.sendall(" ".join(map(str, words)).encode() + b"\n")
        assert self._connection.recv(1)

    def finger(self, verb, finger, x=0, y=0):
        self.send(verb, finger, x / 1280, y / 720)

    def tap(self, x, y):
        self.finger("down", 9, x, y)
        self.finger("up", 9, x, y)

    def buttons(self, *names):
        for name in names:
            self.send("press", name)
            self.send("release", name)


def player_of(tmp_path, desktop, scene):
    desktop.start_window_manager()
    return Player(Host(tmp_path, desktop, scene))


def bright_share(picture, box):
    """The share of the box that is as bright as text."""
    histogram = picture.crop(box).convert("L").histogram()
    return sum(histogram[150:]) / sum(histogram)


def check_restart_keeps_the_counter(player):
    player.quit()
    player.start(sarn_native_fps=False, sarn_touch_controls=False).see_counter()
    for name in SETTINGS:
        assert f"[native] setting {name} = {player.settings()[name]} (" in player.host.log()
    player.quit()


def test_keys_and_mouse_change_settings_that_survive_a_restart(tmp_path, desktop):
    player = player_of(tmp_path, desktop, "still").start(sarn_touch_controls=False)
    player.see_counter(False)
    player.key("Escape")
    player.see_menu()

    player.key("Down", "Down", "space")
    player.wait_for_setting("sarn_native_vsync", "true")
    player.click(*FPS_CHECKBOX)
    player.see_counter()
    player.wait_for_setting("sarn_native_fps", "true")
    assert list(player.settings()) == SETTINGS and all(player.settings().values())

    player.click(548, 50)
    player.see_menu(False)
    player.key("Escape")
    player.see_menu()
    player.key("Escape")
    player.see_menu(False)
    check_restart_keeps_the_counter(player)


def test_menu_reads_settings_that_an_editor_saved_as_utf16(tmp_path, desktop):
    player = player_of(tmp_path, desktop, "still")
    file = player.host.folder / "sarn_settings.ini"
    file.write_bytes("sarn_native_fps=true\r\nsarn_native_vsync=true\r\n".encode("utf-16"))
    player.start(sarn_native_fps=False, sarn_touch_controls=False).see_counter()
    player.key("Escape")
    player.see_menu()
    player.click(*FPS_CHECKBOX)
    player.see_counter(False)
    player.wait_for_setting("sarn_native_fps", "false")
    assert player.settings()["sarn_native_vsync"] == "true"
    player.quit()


# Mounts a small full volume over the host's folder, in a mount namespace of its own, in which the
# host runs. The folders of the host's folder stay on the real disk, and so do its logs; only the
# settings file and its temporary file are on the full one. What the host left there is copied into
# the real folder, which "$1" shows inside.
FULL_DISK = """
folder="$0" real="$1"; shift
mount --bind "$folder" "$real" && mount -t tmpfs -o size=64m none "$folder" || exit 2
cd "$folder" || exit 2
for entry in "$real"/*; do
  if [ -d "$entry" ]; then ln -s "$entry" .; else cp "$entry" .; fi
done
head -c 64M /dev/zero >filler 2>/dev/null
"$@"; code=$?
if [ -n "$WINEPREFIX" ]; then wineserver -k; fi
cp sarn_settings.ini "$real/kept.ini"; ls -A >"$real/left.txt"
exit $code
"""


def test_menu_keeps_the_old_settings_when_a_save_fails_and_says_why(tmp_path, desktop):
    desktop.start_window_manager()
    host = Host(tmp_path / "host", desktop, "still")
    for folder in ("user", "update", "spirv", "shader_cache"):
        (host.folder / folder).mkdir()
    old = "sarn_fps_limit=45\n"
    (host.folder / "sarn_settings.ini").write_text(old)

    def save_fails(reason, prefix=()):
        host.start(prefix=prefix, sarn_touch_controls=False)
        command(host, "menu_set", "sarn_fps_limit=60", "menu test: sarn_fps_limit = 60")
        host.wait_for_log("[native] settings not saved to ")
        assert f"sarn_settings.ini: {reason}" in host.log()
        assert "menu test: saved" not in host.log()
        close(host, game_window(host))

    in_the_way = host.folder / "sarn_settings.ini.tmp"
    in_the_way.mkdir()
    save_fails("Permission denied" if WINDOWS else "Is a directory")
    in_the_way.rmdir()
    assert (host.folder / "sarn_settings.ini").read_text() == old

    real = tmp_path / "real"
    real.mkdir()
    save_fails("No space left on device",
               [*mount_namespace(desktop), "sh", "-c", FULL_DISK, host.folder, real])
    assert (host.folder / "kept.ini").read_text() == old
    left = (host.folder / "left.txt").read_text().split()
    assert "filler" in left and "sarn_settings.ini.tmp" not in left


def test_menu_starts_with_the_defaults_over_a_settings_file_that_is_no_plain_file(tmp_path,
                                                                                  desktop):
    desktop.start_window_manager()
    host = Host(tmp_path, desktop, "still")
    file = host.folder / "sarn_settings.ini"
    # Wine shows the Windows host a device or a FIFO as an empty file, which it reads as such.
    not_regular = None if WINDOWS else "not a regular file"
    for make, reason in ((lambda: file.symlink_to("/dev/zero"), not_regular),
                         (lambda: os.mkfifo(file), not_regular),
                         (lambda: file.write_text("sarn_fps_limit=45\n" + "#" * 2**20),
                          "larger than its limit")):
        file.unlink(missing_ok=True)
        make()
        host.start(sarn_touch_controls=False, sarn_fps_limit=30)
        host.wait_for_log("[native] fence copies")
        close(host, game_window(host))
        if reason:
            assert f"[native] settings not read from {program_path(file)}: {reason}" in host.log()
        assert "(sarn_settings.ini)" not in host.log()


def test_menu_saves_through_a_link_to_the_settings_file(tmp_path, desktop):
    desktop.start_window_manager()
    host = Host(tmp_path / "host", desktop, "still")
    kept = tmp_path / "kept" / "mine.ini"
    kept.parent.mkdir()
    kept.write_text("sarn_fps_limit=45\n")
    (host.folder / "sarn_settings.ini").symlink_to(kept)
    host.start(sarn_touch_controls=False)
    command(host, "menu_set", "sarn_fps_limit=60", "menu test: saved")
    close(host, game_window(host))
    assert "[native] setting sarn_fps_limit = 45 (sarn_settings.ini)" in host.log()
    assert (host.folder / "sarn_settings.ini").is_symlink()
    assert "\nsarn_fps_limit=60\n" in kept.read_text()
    assert not list(kept.parent.glob("*.tmp")) and not list(host.folder.glob("*.tmp"))


def test_menu_and_overlay_grow_with_a_phone_screen(tmp_path, desktop):
    player = player_of(tmp_path, desktop, "still").start(sarn_touch_controls=False)
    player.resize(2400, 1080)
    player.key("Escape")
    picture = player.see_menu()
    assert 0.05 < bright_share(picture, (*player.at(46, 42), *player.at(260, 59))) < 0.5

    player.click(*TOUCH_CHECKBOX)
    player.wait_for_setting("sarn_touch_controls", "true")
    player.key("Escape")
    player.see_menu(False)
    # "A" lies 0.36 screen heights from the right edge and 0.86 from the top; its radius is 0.075.
    x, y, radius = 2011, 929, 81
    picture = player.see("the overlay", lambda picture: (
        picture.getpixel((x, y + radius - 8)) != BACKGROUND))
    assert picture.getpixel((x, y + radius + 4)) == BACKGROUND
    assert 0.05 < bright_share(picture, (x - 30, y - 30, x + 30, y + 30)) < 0.5
    player.quit()


def test_android_gamepad_works_the_menu(tmp_path, desktop):
    devices = Devices()
    player = player_of(tmp_path, desktop, "still").start(devices.env, sarn_touch_controls=False)
    devices.send("attach")
    devices.send("press", "rightshoulder")
    devices.buttons("back")
    devices.send("release", "rightshoulder")
    player.see_menu()
    devices.buttons("dpdown", "dpdown", "dpdown", "a")
    player.see_counter()
    devices.buttons("b")
    player.see_menu(False)
    check_restart_keeps_the_counter(player)


def test_android_fingers_reach_the_game(tmp_path, desktop):
    def overlay_shown(picture):
        return picture.getpixel((1021, 665)) != (0, 0, 0)

    devices = Devices()
    player = player_of(tmp_path, desktop, "pad").start(devices.env)
    player.see("the overlay", overlay_shown)
    devices.finger("down", 1, 1021, 619)
    player.wait_for_pad("buttons=1000 left=0,0 ")
    devices.finger("down", 2, 500, 500)
    devices.finger("move", 2, 500, 380)
    player.wait_for_pad("buttons=1000 left=0,32767 ")
    player.see("two fingers", lambda picture: picture.getpixel((1021, 665)) == (110, 110, 110))
    devices.finger("up", 1)
    player.wait_for_pad("buttons=0 left=0,32767 ")

    devices.tap(640, 50)
    player.see_menu()
    player.wait_for_pad(IDLE)
    devices.finger("down", 1, 1021, 619)
    devices.tap(640, 50)
    player.see_menu(False)
    devices.finger("down", 3, 1215, 245)
    player.wait_for_pad("buttons=0 left=0,0 right=0,0 triggers=0,255")
    devices.finger("up", 3)

    devices.send("attach")
    player.see("no overlay beside a gamepad", lambda picture: not overlay_shown(picture))
    devices.finger("down", 1, 1021, 619)
    player.wait_for_pad("buttons=1000 ")
    devices.send("detach")
    player.see("the overlay again", overlay_shown)
    player.quit()

"""Watching and steering a running host."""

import scene_pictures
from harness import Host


class PlainHost(Host):
    """Shows the game's pixels as they are, on the phone's host too."""

    def launcher_flags(self):
        return super().launcher_flags() | dict(sarn_touch_controls=False, sarn_native_render_scale=1)


def game_window(host):
    """The Windows host draws into a window of its own, the Android host into the SDK's."""
    return host.desktop.find_window("^Sarn$" if host.preset == "windows" else "^sarn ")


def show(host, expected):
    """Waits until the running host's window shows the picture, and gives that window. It is looked
    up at every try: Wine may give a starting window a new X window."""
    def shown_in():
        window = game_window(host)
        picture = host.desktop.screenshot(window)
        return picture is not None and scene_pictures.matches(picture, expected) and window

    return host.wait_for(shown_in, "the predicted picture")


def close(host, window):
    """As the window's close button does. A key for the window manager can be lost on a busy
    machine, so this asks the window manager directly."""
    host.desktop.wmctrl("-i", "-c", window)
    assert host.wait() == 0


def command(host, name, text="", log_line=None):
    """Leaves a command file, and waits until the host has taken it and logged the line, if any."""
    count = host.log().count(log_line) + 1 if log_line else 0
    (host.folder / name).write_text(text)
    (host.folder / name).rename(host.logs / name)
    host.wait_for(lambda: not (host.logs / name).exists(), f"{name} to be taken")
    if log_line:
        host.wait_for_log(log_line, count)

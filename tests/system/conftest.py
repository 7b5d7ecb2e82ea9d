import contextlib
import ctypes
import os
import pathlib
import signal

import pytest

import harness

PR_SET_CHILD_SUBREAPER = 36

# What a test's programs leave running when they end (a host leaves its tools) becomes a child of
# this process, and not of the system's first, so that the test can end it.
ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1)


def children():
    return [int(pid) for task in pathlib.Path("/proc/self/task").iterdir()
            for pid in (task / "children").read_text().split()]


@pytest.fixture(autouse=True)
def no_process_left():
    """A test ends every process that it starts, and every one that those start."""
    yield
    while running := children():
        for pid in running:
            os.kill(pid, signal.SIGKILL)
        for pid in running:
            with contextlib.suppress(ChildProcessError):
                os.waitpid(pid, 0)


@pytest.fixture
def desktop():
    with harness.Desktop() as private_desktop:
        yield private_desktop

"""Runs a Windows test program under Wine for CTest, and ends by id whatever it leaves running.

What it prints goes through a file, because a Wine process that it starts on the way (the desktop
window, a debugger) would inherit CTest's pipe and keep it open, so that the test would not end.
A program that a test ends as it is born can stay behind under Wine for ever, with no parent: it
becomes a child of this script, which ends it. The prefix's services, which the first program that
needs one starts for all, work in the prefix's folder and are left to end with its server.

The exit code is the one that Wine records for the program, which Wine's `start /wait` gives. A
second after a program has ended for Wine, its server ends with SIGKILL whatever is left of it:
under load the program's Linux side may still be unloading its libraries by then, and a test that
passed would count as killed.
"""

import contextlib
import ctypes
import os
import signal
import subprocess
import sys
import tempfile

PR_SET_CHILD_SUBREAPER = 36


def left_behind():
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    prefix = os.path.join(os.path.realpath(prefix), "")
    pids = [pid for task in os.listdir("/proc/self/task")
            for pid in open(f"/proc/self/task/{task}/children").read().split()]
    for pid in pids:
        with contextlib.suppress(OSError):
            if not os.path.join(os.readlink(f"/proc/{pid}/cwd"), "").startswith(prefix):
                yield int(pid)


def end_left_behind():
    while running := list(left_behind()):
        for pid in running:
            os.kill(pid, signal.SIGKILL)
        for pid in running:
            with contextlib.suppress(ChildProcessError):
                os.waitpid(pid, 0)


def main():
    ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1)
    with tempfile.TemporaryFile() as output:
        program = "Z:" + os.path.abspath(sys.argv[1]).replace("/", "\\")
        code = subprocess.call(["wine", "start", "/wait", "/b", program, *sys.argv[2:]],
                               stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        end_left_behind()
        output.seek(0)
        sys.stdout.buffer.write(output.read())
    return code


if __name__ == "__main__":
    sys.exit(main())

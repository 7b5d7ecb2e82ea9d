#!/usr/bin/env python3
"""Prints the instructions of one warm draw of capture_draw, counted by callgrind, which unlike a
time does not change with the load on the machine. Both sides are whole frames, the changes of
state between draws included, and both leave out the game's own draw, which each makes once:

    ours   the frame after the timed ones, through the Direct3D hooks, and its swap
    floor  the floor's frames, which copy and compare the bytes that each draw must read

Usage: bench/capture/instructions.py [capture_bench]   (after ./dev build linux)
"""
import collections
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOOK = "sub_83811030"
GAME = "__imp__sub_83811030"
FLOOR = "sarn::native::(anonymous namespace)::FloorFrame(sarn::test::HookedGame&, unsigned char*)"
WARM = "sarn::native::(anonymous namespace)::WarmFrame(sarn::test::HookedGame&)"
DRAWS_PER_FRAME = 5000


def profile(program, output):
    toggles = [f"--toggle-collect={name}" for name in (WARM, FLOOR)]
    subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", *toggles,
                    f"--callgrind-out-file={output}", program, "capture_draw"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_profile(output):
    """Per function its own cost with that of its calls, per call edge its cost, per function
    how often it was called."""
    names = {}
    inclusive = collections.Counter()
    edges = collections.Counter()
    calls = collections.Counter()
    function = callee = None
    call_follows = False

    def name(field):
        key, _, text = field.partition(") ")
        key = key.strip("()")
        if text:
            names[key] = text
        return names[key]

    with open(output) as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                function = name(line[3:])
            elif line.startswith("cfn="):
                callee = name(line[4:])
            elif line.startswith("calls="):
                calls[callee] += int(line[6:].split()[0])
                call_follows = True
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                cost = int(line.split()[-1])
                if call_follows:
                    call_follows = False
                    if callee == function:
                        continue  # Counted in the callee's own lines.
                    edges[function, callee] += cost
                inclusive[function] += cost
    return inclusive, edges, calls


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/linux/bin/capture_bench")
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "callgrind.out")
        profile(program, output)
        inclusive, edges, calls = read_profile(output)
    # The hook calls the game's draw once per draw, as the floor does, with the same state.
    draws = calls[WARM] * DRAWS_PER_FRAME
    game_draw = edges[HOOK, GAME] / draws
    ours = inclusive[WARM] / draws - game_draw
    floor = inclusive[FLOOR] / (calls[FLOOR] * DRAWS_PER_FRAME) - game_draw
    hook = inclusive[HOOK] / draws - game_draw
    print(f"capture_draw ours={ours:.0f} floor={floor:.0f} instructions/draw, without the game's "
          f"own draw ({game_draw:.0f}); of ours {hook:.0f} in the draw hook")


if __name__ == "__main__":
    main()

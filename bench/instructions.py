#!/usr/bin/env python3
"""Prints the instructions that our own code spends per item of a benchmark, under callgrind.

    ./dev run bench/instructions.py backend_draw

Unlike the times of ./dev bench, the count does not depend on other load on the machine. Only the
code called from the benchmark's function counts, one frame at a time, after the first round of
frames has warmed every cache; what the Vulkan driver spends inside its calls is left out.
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

# For each benchmark: its program, the function that records one frame and one that it calls once
# at the start of every frame, the items of a frame and what one is called, and the weights of the
# frames of one round (backend_draw times its phases in one frame of three here, and in one of
# eight where the benchmark decides).
BACKEND_DRAW = {
    "program": "backend_bench",
    "function": "sarn::native::Backend::Execute",
    "frame_start": "sarn::native::Backend::Impl::StartFrame",
    "items": 5000,
    "item": "draw",
    "weights": [1, 3.5, 3.5],
}
BENCHMARKS = {
    "backend_draw": BACKEND_DRAW,
    "backend_draw_shared_meshes": BACKEND_DRAW,
}

ROUNDS = 3
DRIVER = re.compile(r"vulkan|lvp|LLVM|gallium|VkLayer|libdrm|libxcb|libX11")


def named(line, names):
    """The name of an `ob=`/`fn=`-style line, where "(3) name" defines id 3 and "(3)" reuses it."""
    value = line.split("=", 1)[1].strip()
    match = re.match(r"\((\d+)\)\s*(.*)", value)
    if not match:
        return value
    if match.group(2):
        names[match.group(1)] = match.group(2)
    return names.get(match.group(1), "")


def own_instructions(path):
    """The instructions of one dump, less those of calls from outside the driver into it."""
    objects = {}
    total = 0
    into_driver = 0
    caller_object = ""
    callee_object = None
    call_cost_next = False
    with open(path) as dump:
        for line in dump:
            if line.startswith("ob="):
                caller_object = named(line, objects)
            elif line.startswith("cob="):
                callee_object = named(line, objects)
            elif line.startswith("calls="):
                call_cost_next = True
            elif line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
            elif line[:1].isdigit() or line[:1] in "+-*":
                if call_cost_next:
                    callee = callee_object if callee_object is not None else caller_object
                    if DRIVER.search(callee) and not DRIVER.search(caller_object):
                        into_driver += int(line.split()[-1])
                    call_cost_next = False
                    callee_object = None
            elif line.startswith("fn="):
                callee_object = None
    return total - into_driver


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("benchmark", choices=sorted(BENCHMARKS))
    parser.add_argument("--build", default="build/linux", help="the linux preset's build folder")
    args = parser.parse_args()
    bench = BENCHMARKS[args.benchmark]

    env = dict(os.environ, SARN_BENCH_ROUNDS=str(ROUNDS))
    env.pop("VK_INSTANCE_LAYERS", None)
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "frames")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
             "--toggle-collect=" + bench["function"] + "*",
             "--dump-before=" + bench["frame_start"] + "*", "--dump-instr=no",
             os.path.join(args.build, "bin", bench["program"]), args.benchmark],
            env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The dump before each frame holds the frame before it; the last is written at exit.
        dumps = sorted(glob.glob(out + ".*"), key=lambda name: int(name.rsplit(".", 1)[1]))
        frames = [own_instructions(name) for name in dumps[1:]] + [own_instructions(out)]

    weights = bench["weights"]
    if len(frames) != ROUNDS * len(weights):
        sys.exit(f"expected {ROUNDS * len(weights)} frames, counted {len(frames)}")
    warm = frames[len(weights):]
    weighted = sum(count * weights[i % len(weights)] for i, count in enumerate(warm))
    per_item = weighted / (sum(weights) * (ROUNDS - 1)) / bench["items"]
    print(f"{args.benchmark} {per_item:.0f} instructions of our own code per {bench['item']} "
          f"(frames: {', '.join(str(round(count / bench['items'])) for count in warm)})")


if __name__ == "__main__":
    main()

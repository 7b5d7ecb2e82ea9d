"""Makes the synthetic game's default.xex.

    python3 image.py default.xex fence frames=120
"""

import pathlib
import struct
import sys

TITLE_ID = 0x53410001
ENTRY_POINT = 0x82010000


def game_image(scene="default", *, entry_point=ENTRY_POINT, **parameters):
    """The bytes of a default.xex that plays `scene`. Parameters are whole numbers."""
    settings = [f"scene={scene}"] + [f"{name}={int(value)}" for name, value in parameters.items()]
    return b"XEX2" + struct.pack(">II", TITLE_ID, entry_point) + " ".join(settings).encode() + b"\0"


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    pairs = dict(argument.split("=") for argument in sys.argv[3:])
    pathlib.Path(sys.argv[1]).write_bytes(game_image(*sys.argv[2:3], **pairs))

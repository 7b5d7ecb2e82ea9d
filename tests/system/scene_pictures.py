"""What the synthetic game's scenes must look like, painted from docs/synthetic-game.md."""

from PIL import Image, ImageChops

SIZE = (1280, 720)
BLACK, WHITE, GREY = (0, 0, 0), (255, 255, 255), (128, 128, 128)
RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)
YELLOW, CYAN, MAGENTA = (255, 255, 0), (0, 255, 255), (255, 0, 255)


def paint(*areas, background=BLACK):
    """Each area is (colour, left, top, width) or (colour, left, top, width, height)."""
    picture = Image.new("RGB", SIZE, background)
    for colour, left, top, *size in areas:
        picture.paste(colour, (left, top, left + size[0], top + size[-1]))
    return picture


def matches(picture, expected):
    """Whether no channel of any pixel is off by more than a rounding step."""
    return picture.size == expected.size and all(
        high <= 1 for _, high in ImageChops.difference(picture, expected).getextrema())


def still():
    left = [64 + 240 * column for column in range(5)]
    areas = [(colour, x, 128, 192) for colour, x in zip((RED, GREEN, BLUE, YELLOW, CYAN), left)]
    for x in left[:3]:
        areas += [(RED, x, 400, 96), (GREEN, x + 96, 400, 96),
                  (BLUE, x, 496, 96), (WHITE, x + 96, 496, 96)]
    areas += [(BLUE, left[3], 400, 192), ((51, 0, 204), left[3], 400, 96, 192),
              (WHITE, left[4], 400, 192), (MAGENTA, left[4], 400, 96, 192)]
    return paint(*areas, background=(32, 48, 64))


def fence(first=GREEN):
    return paint((first, 200, 260, 200), (RED, 880, 260, 200))


def fenced_draws(draws=500):
    return paint(*[(GREEN, i % 80 * 16, i // 80 * 16, 12) for i in range(draws)])


def query():
    return paint((GREEN, 200, 300, 100), (BLUE, 800, 200, 300))


def command_buffer():
    return paint(((0, 64, 0), 540, 260, 200), ((0, 128, 0), 640, 260, 100, 200))


def texture_rewrite(rows=16):
    return paint((YELLOW, 0, 720 - rows, 1280, rows), background=BLUE)


def streaming(until):
    return paint(*[((n % 256, n // 256 % 256, 255), 16 + n % 8 * 158, 210 + n % 16 // 8 * 158, 142)
                   for n in range(until - 16, until)])


def vertex_fetch():
    return paint((GREEN, 880, 260, 200))


def penumbra(variant=True):
    return paint(((255, 255, 16) if variant else RED, 540, 260, 200))


def idle_pad():
    return paint(*[(GREY, 10 + 80 * bit, 100, 60) for bit in range(16)],
                 *[area for x in (400, 880)
                   for area in ((GREY, x - 138, 262, 276), (YELLOW, x - 10, 390, 20))])

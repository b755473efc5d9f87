#!/usr/bin/env python3
"""Draws the main window's pictures: the skin, the four image buttons and the icon
(32 x 32 and 16 x 16).

ImageMagick renders (shapes and anti-aliased text in Liberation fonts); this script
writes the results as 24-bit BMPs and a 16-colour icon itself, so the formats are exact
whatever ImageMagick's own writers prefer.

usage: draw_pictures.py OUTPUT_DIR
"""
import os
import struct
import subprocess
import sys

FONTS = "/usr/share/fonts/truetype/liberation"
BOLD = f"{FONTS}/LiberationSans-Bold.ttf"
BOLD_ITALIC = f"{FONTS}/LiberationSans-BoldItalic.ttf"

WHITE = "#ffffff"
BLACK = "#000000"
PURPLE = "#7700af"        # the skin's block: red 119, green 0, blue 175
DISC = "#9b30d8"          # the buttons: a lighter purple, so they stand out on the block
DISC_EDGE = "#c58af0"
GREEN = "#3cff3c"
LIGHT_BLUE = "#8cc8ff"

SKIN_SIZE = (253, 181)
PANEL = (10, 15, 184, 123)   # left, top, right, bottom (exclusive)
BLOCK = (147, 92, 233, 170)


def render(width, height, background, draw_args):
    """Runs ImageMagick on a canvas and returns its pixels as rows of RGB bytes."""
    command = ["convert", "-size", f"{width}x{height}", f"xc:{background}", *draw_args,
               "-depth", "8", "rgb:-"]
    raw = subprocess.run(command, check=True, capture_output=True).stdout
    assert len(raw) == width * height * 3, "unexpected ImageMagick output"
    return [raw[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def rect(box):
    """A hard-edged rectangle: edges on whole pixels, so the window region cuts cleanly."""
    left, top, right, bottom = box
    return ["+antialias", "-draw", f"rectangle {left},{top} {right - 1},{bottom - 1}", "-antialias"]


def write_bmp(path, width, rows):
    """A bottom-up 24-bit BMP, rows padded to four bytes."""
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        for x in range(width):
            r, g, b = row[x * 3:x * 3 + 3]
            pixels += bytes((b, g, r))
        pixels += b"\0" * (stride - width * 3)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, len(rows), 1, 24, 0, len(pixels), 2835, 2835,
                       0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def skin():
    w, h = SKIN_SIZE
    left, top, _, _ = PANEL
    args = ["-fill", BLACK, *rect(PANEL),
            "-fill", PURPLE, *rect(BLOCK),
            # The product name, slanted and bold, with a soft darker green under it.
            "-font", BOLD_ITALIC, "-pointsize", "25",
            "-fill", "#0f5a0f", "-annotate", f"+{left + 7}+{top + 28}", "Velmora GUI",
            "-fill", GREEN, "-annotate", f"+{left + 5}+{top + 26}", "Velmora GUI",
            # A thin rule between the name and the version.
            "-fill", "#1f7a1f", *rect((left + 5, top + 32, left + 162, top + 33)),
            "-font", BOLD, "-pointsize", "11",
            "-fill", LIGHT_BLUE, "-annotate", f"+{left + 6}+{top + 44}", "Version 1.3 Standard"]
    return w, render(w, h, WHITE, args)


def disc_button(glyph_args):
    """28 x 28: a purple disc with a light rim on the block's purple, and a white glyph."""
    args = ["-fill", DISC, "-stroke", DISC_EDGE, "-strokewidth", "1.2",
            "-draw", "circle 13.5,13.5 13.5,1.2", "-stroke", "none", "-fill", WHITE, *glyph_args]
    return 28, render(28, 28, PURPLE, args)


def question_button():
    return disc_button(["-font", BOLD, "-pointsize", "19", "-gravity", "center",
                        "-annotate", "+0+1", "?"])


def close_button():
    return disc_button(["-stroke", WHITE, "-strokewidth", "3", "-draw", "stroke-linecap round",
                        "-draw", "line 9,9 18,18", "-draw", "line 18,9 9,18"])


def minimize_button():
    return disc_button(["-draw", "roundrectangle 7.5,12 19.5,15.5 1.5,1.5"])


def web_button():
    """46 x 19: WEB in white on a rounded purple tag."""
    args = ["-fill", DISC, "-stroke", DISC_EDGE, "-strokewidth", "1",
            "-draw", "roundrectangle 0.5,0.5 45.5,18.5 6,6", "-stroke", "none",
            "-fill", WHITE, "-font", BOLD, "-pointsize", "12", "-gravity", "center",
            "-annotate", "+0+0", "WEB"]
    return 46, render(46, 19, PURPLE, args)


# The standard 16-colour palette, in its usual order.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def nearest(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(rgb, PALETTE[i])))


def icon_image(size, text_args):
    """One icon image, 4 bits a pixel: GUI in blue on black, every pixel opaque."""
    rows = render(size, size, BLACK, [*text_args, "-fill", "#0000ff", "-gravity", "center",
                                      "-annotate", "+0+0", "GUI"])
    # Blend edge pixels only toward the two blues, so the letters stay smooth in 16 colours.
    usable = [0, 4, 12]
    xor = bytearray()
    for row in reversed(rows):
        indexes = []
        for x in range(size):
            rgb = tuple(row[x * 3:x * 3 + 3])
            indexes.append(min(usable, key=lambda i: sum((a - b) ** 2
                                                        for a, b in zip(rgb, PALETTE[i]))))
        for x in range(0, size, 2):
            xor.append((indexes[x] << 4) | indexes[x + 1])
    mask_stride = ((size + 31) // 32) * 4  # one bit a pixel, rows padded to four bytes
    and_mask = bytes(mask_stride * size)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(xor) + len(and_mask),
                       0, 0, 16, 0)
    return info + palette + bytes(xor) + and_mask


def icon(path):
    """The program icon in the two sizes Windows asks for: 32 x 32 (the desktop, Alt+Tab)
    with smoothed letters, and 16 x 16 (title bars, the taskbar, small-icon lists) with
    hard-edged ones, which read better at that size."""
    images = [(32, icon_image(32, ["-font", BOLD, "-pointsize", "15"])),
              (16, icon_image(16, ["+antialias", "-font", BOLD, "-pointsize", "9"]))]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    with open(path, "wb") as out:
        out.write(header + entries + b"".join(image for _, image in images))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, picture in [("skin.bmp", skin), ("help_button.bmp", question_button),
                          ("close_button.bmp", close_button),
                          ("minimize_button.bmp", minimize_button),
                          ("web_button.bmp", web_button)]:
        width, rows = picture()
        write_bmp(os.path.join(out, name), width, rows)
    icon(os.path.join(out, "velmora.ico"))


if __name__ == "__main__":
    main()

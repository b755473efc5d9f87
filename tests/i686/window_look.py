"""The main window as it looks on the screen, taken the same way from the 64-bit program on
this machine and from the 32-bit one in the guest, so the two can be compared pixel for
pixel: a coloured desktop behind it (the cut-away corners show it), the window cut out of
the screen, and a second picture a few seconds later (the clock has ticked)."""
import subprocess
import time
from pathlib import Path

DESKTOP_COLOUR = "#4a6f96"
# Label1, the clock, in window pixels (x, y, width, height): the one part that changes.
CLOCK = (149, 155, 84, 14)
TICK_SECONDS = 2.5


def paint_desktop(folder, env):
    """A one-colour root window; `display` paints it and then exits non-zero."""
    picture = Path(folder) / "desktop.png"
    subprocess.run(["convert", "-size", "1024x768", f"xc:{DESKTOP_COLOUR}", str(picture)],
                   check=True, timeout=60)
    subprocess.run(["display", "-window", "root", str(picture)], env=env, timeout=60,
                   check=False, stderr=subprocess.DEVNULL)


def cut_out(screen, window, picture):
    subprocess.run(["convert", str(screen), "-crop",
                    f"{window.width}x{window.height}+{window.x}+{window.y}", "+repage",
                    str(picture)], check=True, timeout=60)
    return picture


def capture(desktop, programs, folder):
    """Starts the program staged in `programs` on a painted desktop and writes window.png
    and window-later.png into `folder`: the window as the screen shows it, twice."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    window = desktop.start(programs)
    # After the start: a Wine that sets its prefix up first repaints the desktop black.
    paint_desktop(folder, desktop.env)
    time.sleep(TICK_SECONDS)  # past the clock's first tick
    pictures = []
    for name in ("window.png", "window-later.png"):
        cut_out(desktop.screenshot(name.removesuffix(".png")), window, folder / name)
        pictures.append(folder / name)
        time.sleep(TICK_SECONDS)
    return pictures


def pixels(picture):
    """(width, height, RGB bytes) of a picture."""
    size = subprocess.run(["identify", "-format", "%w %h", str(picture)], check=True,
                          capture_output=True, text=True, timeout=60).stdout.split()
    raw = subprocess.run(["convert", str(picture), "-depth", "8", "rgb:-"], check=True,
                         capture_output=True, timeout=60).stdout
    return int(size[0]), int(size[1]), raw


def colours(picture, rect):
    """The set of colours in the rectangle (x, y, width, height) of a picture."""
    width, _, raw = pixels(picture)
    x0, y0, w, h = rect
    return {raw[3 * (y * width + x):3 * (y * width + x) + 3]
            for y in range(y0, y0 + h) for x in range(x0, x0 + w)}


def differences(first, second, inside=None, outside=None):
    """The points (x, y) where two pictures of one size differ, only those inside the
    rectangle `inside`, or only those outside `outside`."""
    w1, h1, a = pixels(first)
    w2, h2, b = pixels(second)
    if (w1, h1) != (w2, h2):
        raise AssertionError(f"{first} is {w1}x{h1}, {second} is {w2}x{h2}")

    def within(x, y, rect):
        rx, ry, rw, rh = rect
        return rx <= x < rx + rw and ry <= y < ry + rh

    found = []
    for y in range(h1):
        for x in range(w1):
            i = 3 * (y * w1 + x)
            if a[i:i + 3] == b[i:i + 3]:
                continue
            if inside and not within(x, y, inside):
                continue
            if outside and within(x, y, outside):
                continue
            found.append((x, y))
    return found

#!/usr/bin/python3
"""The window at 100 %, 150 % and 200 % display scaling (96, 144 and 192 DPI, set in a
Wine prefix of this test's own): the picture on screen covers exactly the window's
region, scaled by whatever factor the window got, and the system's box at that scale.
Screenshots of each in <build>/e2e-screenshots/<scale>/.

Run on a display, with VELMORA_E2E_CONFIG and VELMORA_WINEPREFIX set (CMakeLists.txt)."""
import os
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import gui_driver  # noqa: E402

SKIN_WIDTH, SKIN_HEIGHT = 242, 177
# The window's shape (left, top, right, bottom; right and bottom exclusive) at 100 %.
SHAPE = [(10, 15, 184, 92), (10, 92, 233, 123), (147, 123, 233, 170)]
DESKTOP = (0x4A, 0x6F, 0x96)
SCALES = [(96, "100%"), (144, "150%"), (192, "200%")]


def in_shape(x, y):
    return any(left <= x < right and top <= y < bottom for left, top, right, bottom in SHAPE)


def pixels(png, box):
    """RGB triples of the screen area box = (left, top, width, height), row by row."""
    left, top, width, height = box
    raw = subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{left}+{top}",
                          "+repage", "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


class DisplayScales(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.config = gui_driver.Config(os.environ["VELMORA_E2E_CONFIG"])
        cls.desktop = Path(cls.config.work) / "scales-desktop.png"
        cls.desktop.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["convert", "-size", "1024x768", "xc:#%02x%02x%02x" % DESKTOP,
                        str(cls.desktop)], check=True)

    def desktop_at(self, dpi, name):
        """A Desktop in this test's prefix, the system set to `dpi` (each program reads it
        when it starts)."""
        d = gui_driver.Desktop(self.config, f"scales-{name}")
        subprocess.run([self.config.wine_run, "reg", "add", r"HKCU\Control Panel\Desktop",
                        "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                       env=d.env, capture_output=True, check=True, timeout=300)
        # A coloured desktop, so the window's shape shows against it (painted once the
        # prefix is up); display paints the root and exits non-zero, having no window.
        subprocess.run(["display", "-window", "root", str(self.desktop)], check=False)
        return d

    def test_the_picture_fills_exactly_the_region_at_every_scale(self):
        for dpi, scale in SCALES:
            with self.subTest(scale=scale):
                d = self.desktop_at(dpi, scale.rstrip("%"))
                self.addCleanup(d.stop)
                main = d.start(d.stage())
                d.xdotool("mousemove", 1000, 750)  # the cursor out of the picture
                shot = d.screenshot(f"main-window-{scale.rstrip('%')}")
                factor = main.width / SKIN_WIDTH
                print(f"{scale}: window {main.width} x {main.height} at {main.x},{main.y}, "
                      f"scaled {factor:g}; {shot}")
                self.assertAlmostEqual(main.height / SKIN_HEIGHT, factor, delta=0.02)
                seen = pixels(shot, (main.x, main.y, main.width, main.height))
                wrong = [(x, y) for y in range(main.height) for x in range(main.width)
                         if in_shape(int(x / factor), int(y / factor)) == (seen[y][x] == DESKTOP)]
                self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels where picture and region "
                                                 f"disagree (window pixel, first ten)")
                d.stop()

    def test_the_system_box_at_every_scale(self):
        for dpi, scale in SCALES:
            with self.subTest(scale=scale):
                d = self.desktop_at(dpi, f"box-{scale.rstrip('%')}")
                programs = d.stage()
                (programs / "velmora.exe").unlink()  # the start-up check's box
                d.gui = subprocess.Popen([self.config.wine_run, "velmora_gui.exe"],
                                         cwd=programs, env=d.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                box = d.wait_for_dialog(gui_driver.APP_TITLE)
                print(f"{scale}: box {box.width} x {box.height}; "
                      f"{d.screenshot('missing-converter-box')}")
                self.assertEqual(box.buttons, ["OK"])
                d.press(gui_driver.APP_TITLE, "OK")
                d.wait_for(d.ended, "the end after OK")


if __name__ == "__main__":
    unittest.main(verbosity=2)

#!/usr/bin/python3
"""The main window as a person meets it: without the converter the box and the end, or the
program going on once the converter is copied in while the box is open; the window's shape
and colours on the screen; a drag on the skin moves it, on a label or an image it does not;
the right button's menu; the bar image minimises the program, and closing it ends it."""
import shutil

import e2e_case
from e2e_case import DesktopCase
from gui_driver import APP_TITLE

MISSING_TEXT = ("Cant find file: velmora.exe\r"
                "Please be sure this file is located within this program directory!")

# A desktop colour that the skin has nowhere, so that what shows through can be told from it.
DESKTOP_COLOUR = (0x4a, 0x6f, 0x96)
# Window points just inside and just outside the edges of the shape (the panel, the band
# below it, the block), and the window's own corners: True where the skin is.
EDGE_POINTS = [
    ((10, 15), True), ((9, 15), False), ((10, 14), False),
    ((183, 91), True), ((184, 91), False),
    ((232, 92), True), ((233, 92), False),
    ((10, 122), True), ((10, 123), False), ((146, 123), False),
    ((147, 169), True), ((147, 170), False),
    ((232, 169), True), ((233, 169), False),
    ((2, 2), False), ((240, 175), False),
]
# Label1, the clock: window point and size.
CLOCK = (149, 155, 84, 14)

# Where a drag starts, as a window point, and whether the window goes along with it.
DRAGS = [
    ("the skin", (30, 30), True),
    ("the skin, lower left", (20, 118), True),
    ("Label2", (20, 68), False),
    ("Label1", (190, 160), False),
    ("Image1", (160, 135), False),
    ("Image4", (200, 100), False),
]
DRAG_BY = (50, 40)
# On the panel whether or not the window went along with a drag of DRAG_BY.
ON_THE_PANEL_EITHER_WAY = (100, 60)
MINIMISE_BUTTON = (190, 137)  # Image3, the bar image


def shown(window):
    return "V" in window.flags


class WithoutTheConverter(DesktopCase):
    def setUp(self):
        super().setUp()
        # Kept outside the program's folder, to be copied in where a test needs it.
        self.converter = self.folder / "velmora.exe"
        shutil.move(self.programs / "velmora.exe", self.converter)

    def open_the_box(self):
        d = self.desktop
        d.launch(self.programs)
        box = d.wait_for_dialog(APP_TITLE)
        d.screenshot("missing-converter")
        return box

    def test_the_box_then_the_end_after_ok(self):
        d = self.desktop
        self.assertBox(self.open_the_box(), APP_TITLE, MISSING_TEXT, ["OK"])
        d.press(APP_TITLE, "OK")
        d.wait_for(d.ended, "the program ending after OK")
        self.assertEqual(d.gui.returncode, 0)

    def test_copied_in_while_the_box_is_open_the_program_stays(self):
        d = self.desktop
        self.open_the_box()
        shutil.copy(self.converter, self.programs / "velmora.exe")
        d.press(APP_TITLE, "OK")
        main = d.wait_for(lambda: [w for w in d.find("TForm1", "Form1")
                                   if shown(w) and "A" in w.flags],
                          "the main window, shown and accepting dropped files")[0]
        d.screenshot("stayed")
        # Answered from the message loop: the program runs on, it is not on its way out.
        d.wait_until_idle()
        self.assertFalse(d.ended(), "the program ended although the converter is there")
        self.assertEqual(d.wintool("close", main.text)[0], 0)
        d.wait_for(d.ended, "the program ending on WM_CLOSE")
        self.assertEqual(d.gui.returncode, 0)


class MainWindow(DesktopCase):
    def position(self):
        main = self.desktop.main_window()
        return main.x, main.y

    def open_and_dismiss_menu(self, point):
        """Right-clicks at `point`, waits for the popup menu and closes it with Escape. The
        menu opens only once the program has handled every input before the click."""
        d = self.desktop
        d.right_click(point)
        menu = d.wait_for(lambda: [w for w in d.find("#32768") if shown(w)],
                          "the popup menu")[0]
        d.screenshot("menu-open")
        d.key("Escape")
        d.wait_for(lambda: not [w for w in d.find("#32768") if shown(w)],
                   "the popup menu closed")
        return menu

    def test_shape_and_colours_on_the_screen(self):
        d = self.desktop
        d.paint_desktop("#{:02x}{:02x}{:02x}".format(*DESKTOP_COLOUR))
        desktop = d.screen_pixels("desktop")
        self.assertEqual(desktop.colours(), {DESKTOP_COLOUR},
                         "the desktop before the window is all the one colour")
        main = self.start()

        # The picture once the clock shows the time: its first tick repaints Label1.
        clock = (main.x + CLOCK[0], main.y + CLOCK[1], CLOCK[2], CLOCK[3])
        first = d.screen_pixels("clock", clock).rgb
        d.wait_for(lambda: d.screen_pixels("clock", clock).rgb != first,
                   "the clock's next tick")
        screen = d.screen_pixels("main-window", main.area)

        self.assertEqual(screen.at(*main.point(12, 17)), (0, 0, 0), "the panel is black")
        self.assertEqual(screen.at(*main.point(150, 165)), (119, 0, 175),
                         "the block is purple")
        for point, skin in EDGE_POINTS:
            with self.subTest(point=point, skin=skin):
                on_screen = main.point(*point)
                if skin:
                    self.assertNotEqual(screen.at(*on_screen), desktop.at(*on_screen),
                                        "the skin, not the desktop")
                else:
                    self.assertEqual(screen.at(*on_screen), desktop.at(*on_screen),
                                     "cut away: the desktop shows through")

    def test_a_drag_moves_the_window_on_the_skin_only(self):
        d = self.desktop
        self.start()
        for where, start, moves in DRAGS:
            with self.subTest(where=where):
                before = d.main_window()
                d.drag(before.point(*start), DRAG_BY)
                self.open_and_dismiss_menu(before.point(*ON_THE_PANEL_EITHER_WAY))
                expected = ((before.x + DRAG_BY[0], before.y + DRAG_BY[1]) if moves
                            else (before.x, before.y))
                self.assertEqual(self.position(), expected)

    def test_menu_minimise_and_close(self):
        d = self.desktop
        main = self.start()
        self.open_and_dismiss_menu(main.point(30, 30))

        d.click(main.point(*MINIMISE_BUTTON))
        d.wait_for(lambda: [w for w in d.find("TApplication", APP_TITLE) if w.minimised],
                   f'the application window "{APP_TITLE}" minimised')
        d.screenshot("minimised")
        self.assertEqual([w for w in d.find("TForm1") if shown(w)], [],
                         "the main window hidden")

        self.assertEqual(d.wintool("close", APP_TITLE)[0], 0)
        d.wait_for(d.ended, "the program ending when its application window is closed")
        self.assertEqual(d.gui.returncode, 0)


if __name__ == "__main__":
    e2e_case.main()

#!/usr/bin/python3
"""The right-click menu of the main window: About... and Web... open their dialogs (closed
again with their own buttons), Close ends the program."""
import e2e_case
from e2e_case import DesktopCase
from gui_driver import WAIT_SECONDS

# Menu items from the top, as the Down key reaches them (the separator is skipped).
DOWN_PRESSES = {"Minimize": 1, "Close": 2, "About...": 3, "Web...": 4}
# The dialogs, each with the client point of the button that closes it.
DIALOGS = {"About...": ("TForm2", 205, 77, (176, 63)), "Web...": ("TForm3", 217, 60, (108, 42))}


class PopupMenu(DesktopCase):
    def choose(self, item):
        d = self.desktop
        main = d.main_window()
        d.right_click(main.point(40, 30))
        d.wait_for(lambda: d.find("#32768"), "the popup menu")
        d.screenshot("menu-open")
        d.key(*["Down"] * DOWN_PRESSES[item], "Return")

    def client_point(self, window, client_width, client_height, point):
        """A client point of a framed window: the frame is as wide on every side, the
        caption lies above the client area."""
        frame = (window.width - client_width) // 2
        left = window.x + frame
        top = window.y + window.height - frame - client_height
        return left + point[0], top + point[1]

    def test_about_and_web_open_their_dialogs(self):
        d = self.desktop
        self.start()
        for item in ("About...", "Web...", "About..."):
            with self.subTest(item=item):
                cls, width, height, button = DIALOGS[item]
                self.choose(item)
                dialog = d.wait_for(lambda: [w for w in d.find(cls) if "V" in w.flags],
                                    f"the dialog {item}")[0]
                d.screenshot(f"{cls}-open")
                self.assertEqual(dialog.text, item.rstrip(".") if cls == "TForm3" else item)
                # Looked up until listed: a window list taken while Wine is busy can miss it.
                main = d.wait_for(d.main_window, "the main window behind the dialog")
                self.assertTrue(main.disabled, "the dialog is modal")
                d.xdotool("mousemove", *self.client_point(dialog, width, height, button))
                d.xdotool("click", 1)
                d.wait_until_idle()
                self.assertEqual([w for w in d.find(cls) if "V" in w.flags], [])

    def test_close_ends_the_program(self):
        d = self.desktop
        self.start()
        self.choose("Close")
        d.gui.wait(timeout=WAIT_SECONDS)
        self.assertEqual(d.gui.returncode, 0)
        self.assertIsNone(d.main_window())


if __name__ == "__main__":
    e2e_case.main()

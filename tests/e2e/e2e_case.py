"""The base of every end-to-end test case: a Desktop of its own per test, the builds'
paths from the configuration that CMake writes (VELMORA_E2E_CONFIG)."""
import os
import re
import sys
import unittest

import gui_driver


def config():
    return gui_driver.Config(os.environ["VELMORA_E2E_CONFIG"])


class DesktopCase(unittest.TestCase):
    spy = False  # stage converter_spy.exe as velmora.exe

    def setUp(self):
        self.config = config()
        name = re.sub(r"[^A-Za-z0-9_.-]+", "-", self.id().split(".", 1)[-1])
        self.desktop = gui_driver.Desktop(self.config, name)
        self.addCleanup(self.desktop.stop)
        self.folder = self.desktop.folder
        self.programs = self.desktop.stage(spy=self.spy)

    def start(self):
        main = self.desktop.start(self.programs)
        self.desktop.screenshot("started")
        return main

    def drop_and_name(self, dropped, typed_name):
        """Drops the files `dropped` on the main window, checks that the save dialog opens
        with an empty name field, and answers it with `typed_name`."""
        d = self.desktop
        d.drop_on_main_window(dropped)
        dialog = d.wait_for_dialog(gui_driver.SAVE_TITLE)
        d.screenshot("save-dialog")
        self.assertEqual(dialog.child_texts("Edit"), [""], "the name field opens empty")
        d.answer_save_dialog(typed_name)

    def wait_for_outcome(self, caption=gui_driver.APP_TITLE):
        """The box that ends a conversion, once the converter has run."""
        box = self.desktop.wait_for_dialog(caption, timeout=gui_driver.CONVERSION_SECONDS)
        self.desktop.screenshot("outcome")
        return box

    def converter_waiting(self):
        """The console's text once the converter has printed its verdict and waits for a
        key, as it does after a WARN or a FAIL when the window started it."""
        d = self.desktop
        return d.wait_for(lambda: (t := d.console_text()) and gui_driver.PRESS_ANY_KEY in t and t,
                          "the converter waiting for a key",
                          timeout=gui_driver.CONVERSION_SECONDS)

    def press_a_key_in_console(self):
        """As a person would: click into the converter's console, press a key."""
        d = self.desktop
        console = d.console_window()
        self.assertIsNotNone(console, "the console window is open")
        d.click(console.point(console.width // 2, console.height // 2))
        d.key("space")

    def answer(self, caption, button):
        self.desktop.press(caption, button)
        self.desktop.wait_until_idle()
        self.desktop.screenshot("answered")

    def assertBox(self, box, caption, text, buttons):
        """A message box as read from its window: caption, text and buttons."""
        self.assertEqual(box.text, caption)
        self.assertEqual(box.message, gui_driver.as_listed(text))
        self.assertEqual(box.buttons, buttons)


def main():
    unittest.main(module="__main__", verbosity=2, argv=sys.argv[:1])

#!/usr/bin/python3
"""A file dragged onto the program while one of its dialogs is open starts nothing: not
onto the About dialog (or the main window beside it), not onto the save dialog of a drop
in hand (or the window beside it). The dialog stays as it was, and the first conversion
goes on to its end with the file dropped first."""
import e2e_case
from e2e_case import DesktopCase
from gui_driver import APP_TITLE, SAVE_TITLE, SUCCESS_TEXT, converter_calls, windows_path
from sample_images import make_sample

# The About dialog's client size and the client point of its OK button.
ABOUT_CLIENT = (205, 77)
ABOUT_OK = (176, 63)
# Points of the main window's shape (client pixels): the black panel and the purple block.
SHAPE_POINTS = [(20, 20), (100, 20), (170, 20), (14, 60), (14, 110), (220, 100), (220, 165)]


def inside(window, point):
    return (window.x <= point[0] < window.x + window.width and
            window.y <= point[1] < window.y + window.height)


class DropWhileADialogIsOpen(DesktopCase):
    spy = True  # writes down every start of the converter

    def setUp(self):
        super().setUp()
        self.image, self.source_iso = make_sample(self.config.fixture_writer, self.folder,
                                                  "first.bin")
        self.late, _ = make_sample(self.config.fixture_writer, self.folder / "late", "late.bin",
                                   seed=2)
        self.main = self.start()

    def beside(self, dialog):
        """A point of the main window's shape that the dialog leaves in view."""
        points = [self.main.point(*p) for p in SHAPE_POINTS]
        shown = [p for p in points if not inside(dialog, p)]
        self.assertTrue(shown, f"the dialog {dialog} covers the whole window {self.main}")
        return shown[0]

    def drop_late_file_on(self, point, step):
        """Drags the late image to the screen point and lets go; returns when the drop is
        over and the program's UI thread has taken its messages."""
        d = self.desktop
        d.drag_files([self.late], point)
        d.wait_for_drag_end()
        self.assertEqual(d.run_windows_program(self.config.gui_sync, "TForm1")[0], 0)
        d.screenshot(step)

    def test_a_file_dropped_on_the_open_about_dialog_starts_nothing(self):
        d = self.desktop
        d.click(self.main.point(161, 137))  # the question-mark image
        about = d.wait_for(lambda: [w for w in d.find("TForm2") if "V" in w.flags],
                           "the About dialog")[0]
        for point, step in ((about.point(about.width // 2, about.height // 2), "drop-on-about"),
                            (self.beside(about), "drop-beside-about")):
            with self.subTest(step=step):
                self.drop_late_file_on(point, step)
                self.assertIsNone(d.dialog(SAVE_TITLE), "no save dialog opened")
                self.assertEqual([w.text for w in d.find("TForm2") if "V" in w.flags],
                                 ["About..."])
                self.assertTrue(d.main_window().disabled, "About still holds the window")
        d.snapshot("drop-on-about", about)
        frame = (about.width - ABOUT_CLIENT[0]) // 2
        top = about.y + about.height - frame - ABOUT_CLIENT[1]
        d.click((about.x + frame + ABOUT_OK[0], top + ABOUT_OK[1]))
        d.wait_until_idle()
        self.assertEqual(converter_calls(self.programs), [])
        self.assertTrue(d.main_window(accepting=True), "the window takes drops again")

    def test_a_file_dropped_on_the_open_save_dialog_leaves_the_first_conversion_alone(self):
        d = self.desktop
        d.drop_on_main_window([self.image])
        opened = d.wait_for_dialog(SAVE_TITLE)
        # It opens over the window: moved aside, as by its caption, it leaves it in view.
        self.assertEqual(d.wintool("move", SAVE_TITLE, str(self.main.x + self.main.width), "0")[0], 0)
        dialog = d.wait_for(lambda: (w := d.dialog(SAVE_TITLE)) and w.x > opened.x and w,
                            "the save dialog moved aside")
        # On the dialog's lower left, where its labels are (the folder view would take a
        # file into the folder as the shell does), and on the window beside it.
        points = [(dialog.point(12, dialog.height - 20), "drop-on-save-dialog")]
        points.append((self.beside(dialog), "drop-beside-save-dialog"))
        for point, step in points:
            with self.subTest(step=step):
                self.drop_late_file_on(point, step)
                self.assertEqual(len([w for w in d.find("#32770", SAVE_TITLE) if "V" in w.flags]),
                                 1, "one save dialog, not a second above it")
        d.snapshot("drop-on-save-dialog", dialog)
        output = self.folder / "first.iso"
        d.answer_save_dialog(output)
        self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
        self.answer(APP_TITLE, "OK")

        calls = converter_calls(self.programs)
        self.assertEqual([[long_form for _, long_form in call] for call in calls],
                         [[windows_path(self.image), windows_path(output)]])
        self.assertEqual(output.read_bytes(), self.source_iso.read_bytes())
        self.assertEqual(sorted(p.name for p in self.folder.rglob("*.iso")
                                if p.parent == self.folder), ["first.iso"])


if __name__ == "__main__":
    e2e_case.main()

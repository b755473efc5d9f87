#!/usr/bin/python3
"""A dropped image becomes an ISO: the real drag, the empty save dialog, ".iso" added to
a name typed without it, the success box, and the ISO the image was made from."""
import e2e_case
from e2e_case import DesktopCase
from gui_driver import APP_TITLE, SAVE_TITLE, SUCCESS_TEXT, converter_calls, windows_path
from sample_images import iso_info, make_sample


class DropAndConvert(DesktopCase):
    def test_typed_name_gets_iso_and_holds_the_source_iso(self):
        image, source_iso = make_sample(self.config.fixture_writer, self.folder, "game.bin",
                                        volume="GAME_DISC")
        main = self.start()
        d = self.desktop
        d.snapshot("main-window", main)
        d.drop_on_main_window([image])
        dialog = d.wait_for_dialog(SAVE_TITLE)
        self.assertEqual(dialog.child_texts("Edit"), [""], "the name field opens empty")
        d.screenshot("save-dialog")
        d.snapshot("save-dialog", dialog)
        d.answer_save_dialog(self.folder / "result")
        box = self.wait_for_outcome()
        self.assertBox(box, APP_TITLE, SUCCESS_TEXT, ["OK"])
        d.snapshot("success-box", box)
        self.answer(APP_TITLE, "OK")

        output = self.folder / "result.iso"
        self.assertFalse((self.folder / "result").exists())
        self.assertEqual(output.read_bytes(), source_iso.read_bytes())
        code, report = iso_info(output)
        self.assertEqual(code, 0, report)
        self.assertIn("GAME_DISC", report)
        self.assertIn("README.TXT", report.upper())


class ThreeFilesDropped(DesktopCase):
    spy = True

    def test_only_the_first_is_converted(self):
        made = [make_sample(self.config.fixture_writer, self.folder, f"disc{n}.bin",
                            volume=f"DISC{n}", seed=n) for n in (1, 2, 3)]
        images = [image for image, _ in made]
        self.start()
        self.drop_and_name(images, self.folder / "first.iso")
        self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
        self.answer(APP_TITLE, "OK")

        self.assertEqual((self.folder / "first.iso").read_bytes(), made[0][1].read_bytes())
        calls = converter_calls(self.programs)
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual([long_form for _, long_form in calls[0]],
                         [windows_path(images[0]), windows_path(self.folder / "first.iso")])
        self.assertEqual([p.name for p in self.folder.glob("*.iso")], ["first.iso"])


class WhileTheConverterRuns(DesktopCase):
    spy = True  # holds the converter until the test has looked

    def test_console_shows_program_minimised_placeholder_written(self):
        image, source_iso = make_sample(self.config.fixture_writer, self.folder, "game.bin")
        hold = self.programs / "hold"
        hold.touch()
        self.start()
        output = self.folder / "held.iso"
        self.drop_and_name([image], output)
        d = self.desktop
        d.wait_for(lambda: d.find("WineConsoleClass"), "the converter's console window")
        d.wait_for(lambda: [w for w in d.find("TApplication") if w.minimised],
                   "the program minimised")
        d.screenshot("console-running")
        self.assertEqual(output.read_bytes(), b"temp\r\n")
        self.assertEqual(len(converter_calls(self.programs)), 1)

        hold.unlink()
        self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
        self.assertFalse(d.main_window().minimised)
        self.answer(APP_TITLE, "OK")
        self.assertEqual(output.read_bytes(), source_iso.read_bytes())


if __name__ == "__main__":
    e2e_case.main()

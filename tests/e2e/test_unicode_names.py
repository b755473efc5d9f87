#!/usr/bin/python3
"""Any name a file can have converts through the window: names outside the code page
(Japanese, an emoji), a folder of 240 characters, a path longer than 259 characters with
no shorter form, and a long name with spaces and & on Wine's Z: drive. Each image is
dragged onto the window, the ISO is saved, the success box shows, and the ISO equals the
one the image was made from. The recording converter tells what the line held."""
import shutil
from pathlib import Path, PureWindowsPath

import e2e_case
from e2e_case import DesktopCase
from gui_driver import APP_TITLE, SUCCESS_TEXT, converter_calls, converter_lines, windows_path
from sample_images import make_sample


class UnicodeNames(DesktopCase):
    spy = True

    def setUp(self):
        super().setUp()
        # Files on C: as well, the prefix's own drive: each test gets a folder there.
        self.drive_c = self.desktop.drive_root("C:")
        self.on_c = self.drive_c / "velmora-e2e" / self.folder.name
        shutil.rmtree(self.on_c, ignore_errors=True)
        self.on_c.mkdir(parents=True)
        self.addCleanup(shutil.rmtree, self.on_c, True)

    def windows_name(self, path):
        """The name Wine gives a Linux path: below the prefix's drive_c on C:, else on Z:."""
        path = Path(path).resolve()
        if not path.is_relative_to(self.drive_c):
            return windows_path(path)
        return str(PureWindowsPath("C:\\", *path.relative_to(self.drive_c).parts))

    def convert(self, image, source_iso, output, typed_output=None, shot="success"):
        """Drops `image`, types `typed_output` (by default the full name of `output`) into
        the save dialog and checks the whole outcome: the success box, the ISO at `output`
        equal to `source_iso`, the converter started once on the dropped file and the
        chosen output (as their long forms tell). Gives what the converter received."""
        self.start()
        self.drop_and_name([image], typed_output or self.windows_name(output))
        self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
        self.desktop.screenshot(shot)
        self.answer(APP_TITLE, "OK")

        calls = converter_calls(self.programs)
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual([long_form for _, long_form in calls[0]],
                         [self.windows_name(image), self.windows_name(output)])
        print(f"the converter's command line: {converter_lines(self.programs)[0]}")
        self.assertEqual(output.read_bytes(), source_iso.read_bytes())
        return [received for received, _ in calls[0]]

    def test_japanese_name_in_a_japanese_folder(self):
        folder = self.on_c / "ユニ画像"
        folder.mkdir()
        image, source_iso = make_sample(self.config.fixture_writer, folder, "ゲーム Ω.bin",
                                        volume="UNI_DISC")
        output = self.drive_c / "out-uni.iso"
        self.addCleanup(output.unlink, True)
        self.convert(image, source_iso, output, "C:\\out-uni", shot="success-japanese")

    def test_name_with_an_emoji(self):
        image, source_iso = make_sample(self.config.fixture_writer, self.on_c,
                                        "disc 🎮 one.bin", volume="EMOJI_DISC")
        output = self.on_c / "emoji.iso"
        self.convert(image, source_iso, output, shot="success-emoji")

    def test_folder_of_240_characters_holding_a_file_of_40(self):
        folder = self.folder / ("long folder " + "x" * 228)
        folder.mkdir()
        name = "a file name of forty characters " + "y" * 4 + ".bin"
        self.assertEqual((len(folder.name), len(name)), (240, 40))
        image, source_iso = make_sample(self.config.fixture_writer, folder, name,
                                        volume="LONG_FOLDER")
        output = self.folder / "long-folder.iso"
        self.convert(image, source_iso, output, shot="success-240")

    def test_path_over_259_characters_without_a_shorter_form(self):
        # Every folder name already fits 8.3, so the path is its own short form: the line
        # must carry it whole, and the converter must open it. The output is typed outside
        # the deep folder: Wine's save dialog itself crashes on a typed name that long.
        folder = self.folder.joinpath(*[f"DEEP{n:04d}" for n in range(30)])
        folder.mkdir(parents=True)
        image, source_iso = make_sample(self.config.fixture_writer, folder, "GAME.BIN",
                                        volume="DEEP_DISC")
        self.assertGreater(len(windows_path(image)), 300)
        output = self.folder / "deep.iso"
        received = self.convert(image, source_iso, output, shot="success-deep")
        self.assertEqual(received[0], windows_path(image))

    def test_long_name_with_spaces_and_ampersand_on_the_z_drive(self):
        folder = self.folder / "CD images & more"
        folder.mkdir()
        image, source_iso = make_sample(self.config.fixture_writer, folder,
                                        "my game & the extras disc.bin", volume="Z_DRIVE")
        output = folder / "my game & the extras.iso"
        self.convert(image, source_iso, output, shot="success-z-drive")


if __name__ == "__main__":
    e2e_case.main()

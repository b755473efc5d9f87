#!/usr/bin/python3
"""Names that the command interpreter would read as commands, expansions or separators:
the converter receives exactly the dropped path and the chosen output, nothing else runs
(each name holds a command that would leave a folder named injected... behind)."""
from pathlib import Path

import e2e_case
from e2e_case import DesktopCase
from gui_driver import APP_TITLE, SUCCESS_TEXT, converter_calls, windows_path
from sample_images import make_sample

FOLDER = "dir & mkdir injected_dir (%OS%) 'x' ^ !OS!"
# (dropped image, output typed into the save dialog)
NAMES = [
    ("two  spaces & mkdir injected_amp & end.bin", "out & mkdir injected_out & x.iso"),
    ("100% %OS% %COMSPEC% ^& mkdir injected_caret.bin", "pct 50% %PATH% ^^.iso"),
    ("(paren) ; comma, equals= bang!OS! 'quote'.bin", "(out) ;,= !OS! 'q' ).iso"),
    ("x)&(mkdir injected_paren)&(.bin", "y)&(mkdir injected_paren_out)&(.iso"),
]


def injected(*folders):
    return [str(p) for folder in folders for p in Path(folder).rglob("injected*")]


class HostileNames(DesktopCase):
    spy = True

    def test_each_name_reaches_the_converter_as_one_argument(self):
        folder = self.folder / FOLDER
        folder.mkdir()
        self.start()
        for number, (image_name, output_name) in enumerate(NAMES):
            with self.subTest(image=image_name):
                image, source_iso = make_sample(self.config.fixture_writer, folder,
                                                image_name, volume=f"HOSTILE{number}",
                                                seed=number)
                output = folder / output_name
                self.drop_and_name([image], output)
                self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
                self.answer(APP_TITLE, "OK")

                call = converter_calls(self.programs)[-1]
                self.assertEqual([long_form for _, long_form in call],
                                 [windows_path(image), windows_path(output)])
                self.assertEqual(output.read_bytes(), source_iso.read_bytes())
                self.assertEqual(injected(self.folder, self.programs), [])
        self.assertEqual(len(converter_calls(self.programs)), len(NAMES))


if __name__ == "__main__":
    e2e_case.main()

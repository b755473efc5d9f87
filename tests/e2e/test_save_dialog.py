#!/usr/bin/python3
"""The save dialog's answers: Cancel does nothing at all, an existing file is replaced
only after the overwrite prompt, and the dropped image itself is refused as the output."""
from pathlib import Path

import e2e_case
from e2e_case import DesktopCase
from gui_driver import APP_TITLE, SAVE_TITLE, SUCCESS_TEXT, as_listed, converter_calls
from sample_images import make_sample


def tree(folder):
    """Every file and folder under `folder` with its content (None for folders)."""
    return {str(p.relative_to(folder)): (p.read_bytes() if p.is_file() else None)
            for p in sorted(Path(folder).rglob("*"))}


class SaveDialogAnswers(DesktopCase):
    spy = True

    def setUp(self):
        super().setUp()
        self.image, self.source_iso = make_sample(self.config.fixture_writer, self.folder,
                                                  "game.bin")
        self.start()

    def overwrite_prompt(self):
        """The dialog's question before replacing a file: a second box with its title."""
        d = self.desktop
        prompt = d.wait_for(lambda: [w for w in d.find("#32770", SAVE_TITLE)
                                     if "&Yes" in w.buttons or "Yes" in w.buttons],
                            "the overwrite prompt")[0]
        d.screenshot("overwrite-prompt")
        return prompt

    def test_cancel_writes_nothing_runs_nothing_says_nothing(self):
        before = tree(self.folder)
        self.desktop.drop_on_main_window([self.image])
        self.desktop.wait_for_dialog(SAVE_TITLE)
        self.desktop.screenshot("save-dialog")
        self.answer(SAVE_TITLE, "Cancel")
        self.assertEqual(tree(self.folder), before)
        self.assertEqual(converter_calls(self.programs), [])

    def test_existing_output_is_replaced_after_the_prompt(self):
        output = self.folder / "old.iso"
        output.write_bytes(b"old content that must go\n")
        self.drop_and_name([self.image], output)
        prompt = self.overwrite_prompt()
        self.assertIn("replace", prompt.message)  # the system dialog's own words
        yes = "&Yes" if "&Yes" in prompt.buttons else "Yes"
        self.desktop.press(SAVE_TITLE, yes)
        self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
        self.answer(APP_TITLE, "OK")
        self.assertEqual(output.read_bytes(), self.source_iso.read_bytes())
        self.assertEqual(len(converter_calls(self.programs)), 1)

    def test_the_dropped_image_is_refused_as_its_own_output(self):
        original = self.image.read_bytes()
        self.drop_and_name([self.image], self.image)
        prompt = self.overwrite_prompt()
        self.desktop.press(SAVE_TITLE, "&Yes" if "&Yes" in prompt.buttons else "Yes")
        box = self.wait_for_outcome()
        self.assertEqual(box.text, APP_TITLE)
        self.assertEqual(box.buttons, ["OK"])
        self.assertNotEqual(box.message, as_listed(SUCCESS_TEXT))
        self.assertIn("dropped file", box.message)
        self.answer(APP_TITLE, "OK")
        self.assertEqual(self.image.read_bytes(), original)
        self.assertEqual(converter_calls(self.programs), [])


if __name__ == "__main__":
    e2e_case.main()

#!/usr/bin/python3
"""An image the converter rejects leaves the output at 0 bytes: once the converter's
console, holding its FAIL, is closed with a key, the program asks whether to delete it;
Yes deletes it, No keeps it, and neither says anything more."""
import random

import e2e_case
from e2e_case import DesktopCase
from gui_driver import EMPTY_RESULT_TEXT


class RejectedImage(DesktopCase):
    def test_delete_question_yes_deletes_no_keeps(self):
        junk = self.folder / "junk.bin"
        junk.write_bytes(random.Random(7).randbytes(300_000))
        self.start()
        for answer, kept in (("&Yes", False), ("&No", True)):
            with self.subTest(answer=answer):
                output = self.folder / f"answer{answer.strip('&')}.iso"
                self.drop_and_name([junk], output)
                self.assertRegex(self.converter_waiting(), r"(?m)^FAIL junk\.bin: ")
                self.press_a_key_in_console()
                box = self.wait_for_outcome("Confirm")
                self.desktop.snapshot("delete-question", box)
                self.assertBox(box, "Confirm", EMPTY_RESULT_TEXT, ["&Yes", "&No"])
                self.answer("Confirm", answer)
                self.assertEqual(output.exists(), kept)
                if kept:
                    self.assertEqual(output.stat().st_size, 0)


if __name__ == "__main__":
    e2e_case.main()

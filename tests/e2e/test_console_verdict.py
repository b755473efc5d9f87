#!/usr/bin/python3
"""The user of the window reads what the converter found: after a WARN or a FAIL the
converter's console stays open with its verdict until a key is pressed, and only then does
the window show its box; after an OK it closes by itself. Closing the console during a
conversion leaves no temporary file and an empty output, so the window asks to delete it."""
import re
import subprocess
import sys
from pathlib import Path

import e2e_case
from e2e_case import DesktopCase
from gui_driver import (APP_TITLE, CONVERSION_SECONDS, EMPTY_RESULT_TEXT, PRESS_ANY_KEY,
                        SUCCESS_TEXT)
from sample_images import make_sample

# A data track of a million sectors, nearly all of it a hole in the file: the conversion
# reads it long enough to be seen and closed while it reads.
LONG_TRACK_SECTORS = 1_000_000


def cue_sheet(bin_name):
    return f'FILE "{bin_name}" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'


class ConsoleHoldsTheVerdict(DesktopCase):
    def read_verdict_then_press_a_key(self, shot):
        """Checks that the window waits behind the console, screenshots the console,
        presses a key in it, and gives back what the console said."""
        d = self.desktop
        text = self.converter_waiting()
        console = d.console_window()
        self.assertIsNotNone(console, "the console window is open")
        self.assertIsNone(d.dialog(APP_TITLE))
        self.assertIsNone(d.dialog("Confirm"))
        self.assertTrue([w for w in d.find("TApplication") if w.minimised],
                        "the program stays minimised while the console waits")
        d.screenshot(shot)
        d.snapshot(shot, console)
        self.press_a_key_in_console()
        return text

    def test_damaged_image_warn_stays_until_a_key_then_the_success_box(self):
        # Two sectors beyond repair: the ISO is written, with a WARN listing them.
        image, _ = make_sample(self.config.fixture_writer, self.folder, "damaged.bin",
                               options=("--damage", "20:400", "--damage", "21:400"))
        self.start()
        self.drop_and_name([image], self.folder / "damaged.iso")
        text = self.read_verdict_then_press_a_key("console-warn")
        # The verdict, longer than the 80 columns the console opens with, on one row of
        # the screen whole: the console was widened for it, so no word is cut at its edge.
        verdict = re.search(r"(?m)^WARN damaged\.bin -> damaged\.iso: [^\r\n]*", text)
        self.assertIsNotNone(verdict, text)
        self.assertGreater(len(verdict.group(0)), 80, text)
        self.assertRegex(verdict.group(0),
                         r" sectors \(raw 2352, Mode 1\), 2 bad sectors, the file tree damaged$")
        self.assertIn("damaged, written as read: 2 sectors, LBA 20", text)
        self.assertTrue(text.rstrip().endswith(PRESS_ANY_KEY), text)

        self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
        self.assertIsNone(self.desktop.console_window())
        self.answer(APP_TITLE, "OK")

    def drop_cue_naming_a_missing_file(self):
        """Starts the program and drops a cue whose track file is missing; the output."""
        cue = self.folder / "lost.cue"
        cue.write_text(cue_sheet("lost track.bin"))
        output = self.folder / "lost.iso"
        self.start()
        self.drop_and_name([cue], output)
        return output

    def test_cue_naming_a_missing_file_fail_stays_until_a_key_then_the_question(self):
        output = self.drop_cue_naming_a_missing_file()
        text = self.read_verdict_then_press_a_key("console-fail")
        self.assertRegex(text, r"(?m)^FAIL lost\.cue: ")
        self.assertIn("lost track.bin", text)
        self.assertTrue(text.rstrip().endswith(PRESS_ANY_KEY), text)

        box = self.wait_for_outcome("Confirm")
        self.assertBox(box, "Confirm", EMPTY_RESULT_TEXT, ["&Yes", "&No"])
        self.assertIsNone(self.desktop.console_window())
        self.assertEqual(output.stat().st_size, 0)
        self.answer("Confirm", "&Yes")
        self.assertFalse(output.exists())

    def test_console_closed_while_it_waits_ends_the_converter(self):
        output = self.drop_cue_naming_a_missing_file()
        self.converter_waiting()
        d = self.desktop
        self.assertEqual(d.wintool("close-class", d.console_window().cls)[0], 0)

        self.assertBox(self.wait_for_outcome("Confirm"), "Confirm", EMPTY_RESULT_TEXT,
                       ["&Yes", "&No"])
        self.assertIsNone(d.console_text(), "the converter has ended")
        self.answer("Confirm", "&No")
        self.assertEqual(output.stat().st_size, 0)

    def test_good_image_console_closes_by_itself(self):
        image, source_iso = make_sample(self.config.fixture_writer, self.folder, "good.bin")
        self.start()
        self.drop_and_name([image], self.folder / "good.iso")
        # No key is pressed: the box comes only if the console closed by itself.
        self.assertBox(self.wait_for_outcome(), APP_TITLE, SUCCESS_TEXT, ["OK"])
        self.assertIsNone(self.desktop.console_window())
        self.answer(APP_TITLE, "OK")
        self.assertEqual((self.folder / "good.iso").read_bytes(), source_iso.read_bytes())


class ConsoleClosedMidConversion(DesktopCase):
    def test_no_temporary_file_and_the_delete_question(self):
        d = self.desktop
        image, _ = make_sample(self.config.fixture_writer, self.folder, "long.bin")
        with open(image, "r+b") as f:
            f.truncate(LONG_TRACK_SECTORS * 2352)
        (self.folder / "long.cue").write_text(cue_sheet("long.bin"))
        output = self.folder / "long.iso"
        self.start()
        self.drop_and_name([image], output)

        d.wait_for(lambda: list(self.folder.glob("long.iso.velmora-*.tmp")),
                   "the conversion under way", timeout=CONVERSION_SECONDS)

        # The console's title tells how far it is, as its taskbar button would.
        def progress_in_title():
            w = d.console_window()
            return w and re.fullmatch(r"\d+% long\.bin - velmora", w.text) and w
        with d.held_once(progress_in_title, "the progress in the console's title") as console:
            d.screenshot("console-progress")
            self.assertEqual(d.wintool("close-class", console.cls)[0], 0)

        box = self.wait_for_outcome("Confirm")
        self.assertBox(box, "Confirm", EMPTY_RESULT_TEXT, ["&Yes", "&No"])
        self.assertEqual(list(self.folder.glob("*.tmp")), [])
        self.assertEqual(output.stat().st_size, 0)
        self.answer("Confirm", "&No")
        self.assertEqual(output.stat().st_size, 0)


class RunWithoutADisplay(DesktopCase):
    def test_run_answers_a_warn_as_a_person_would(self):
        # ./run IMAGE's own driver: the console waits for a key after the WARN, and
        # the driver reads it, says the verdict, presses a key and ends.
        image, _ = make_sample(self.config.fixture_writer, self.folder, "damaged.bin",
                               options=("--damage", "20:400"))
        driver = Path(__file__).with_name("drop_sample.py")
        run = subprocess.run([sys.executable, str(driver), "--programs", str(self.programs),
                              "--folder", str(self.folder / "run"), "--image", str(image)],
                             capture_output=True, text=True, timeout=CONVERSION_SECONDS * 3)
        said = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, said)
        self.assertNotIn("Traceback", said)
        self.assertIn("run: the verdict is WARN; pressing a key in the console", said)
        self.assertIn("damaged, written as read: 1 sector, LBA 20", said)
        self.assertIn(f'run: the box "{APP_TITLE}" says:', said)
        self.assertRegex(said, r"run: converted \(WARN\), \d+ bytes in ")


if __name__ == "__main__":
    e2e_case.main()

#!/usr/bin/python3
"""The placeholder on a disk that is full: the error box names the file, and the file the
drop itself created is gone before the box shows; a file that was there before stays as it
was; the converter never runs. The disk is a tmpfs of one page, filled up, in a mount
namespace of this test's own (tests/e2e/private-mounts); Wine reaches it on its Z: drive."""
import errno
import os
import subprocess

import e2e_case
from e2e_case import DesktopCase
from gui_driver import APP_TITLE, SAVE_TITLE, WAIT_SECONDS, converter_calls, windows_path
from sample_images import make_sample


class PlaceholderOnAFullDisk(DesktopCase):
    spy = True  # writes down every start of the converter

    def setUp(self):
        if not os.environ.get("VELMORA_PRIVATE_MOUNTS"):
            self.skipTest("run through tests/e2e/private-mounts")
        super().setUp()
        # The Wine server opens the files: one started outside this namespace would write
        # beside the full disk, not onto it. Wait until none runs; ours starts in here.
        prefix = os.environ.get("VELMORA_WINEPREFIX", self.config.wine_prefix)
        env = dict(os.environ, WINEPREFIX=str(prefix))
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, timeout=WAIT_SECONDS,
                       check=False)
        self.disk = self.folder / "full"
        self.disk.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4k", "tmpfs", str(self.disk)],
                       check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", str(self.disk)], check=False)
        self.image, _ = make_sample(self.config.fixture_writer, self.folder, "game.bin")

    def fill_disk(self):
        with open(self.disk / "filler", "wb", buffering=0) as filler:
            try:
                while True:
                    filler.write(b"\0" * 4096)
            except OSError as error:
                self.assertEqual(error.errno, errno.ENOSPC)
        with self.assertRaises(OSError):
            (self.disk / "probe").write_bytes(b"temp\r\n")
        (self.disk / "probe").unlink(missing_ok=True)

    def error_box_for(self, output):
        """The default error box after the drop, while it is open; the screenshots."""
        box = self.wait_for_outcome()
        self.assertBox(box, APP_TITLE, f"Cannot write file {windows_path(output)}", ["OK"])
        self.desktop.snapshot(f"disk-full-{output.stem}", box)
        return box

    def test_the_file_the_drop_created_is_gone_before_the_error_shows(self):
        self.fill_disk()
        self.start()
        output = self.disk / "full2.iso"
        self.drop_and_name([self.image], output)
        self.error_box_for(output)
        self.assertFalse(output.exists(), "removed before the error was shown")
        self.answer(APP_TITLE, "OK")
        self.assertEqual(sorted(os.listdir(self.disk)), ["filler"])
        self.assertEqual(converter_calls(self.programs), [])
        self.assertTrue(self.desktop.main_window(accepting=True), "the window goes on")

    def test_a_file_that_was_there_before_stays_as_it_was(self):
        output = self.disk / "old.iso"
        output.write_bytes(b"")  # takes no page of the disk, so the write still fails
        self.fill_disk()
        self.start()
        self.drop_and_name([self.image], output)
        d = self.desktop
        prompt = d.wait_for(lambda: [w for w in d.find("#32770", SAVE_TITLE)
                                     if "&Yes" in w.buttons or "Yes" in w.buttons],
                            "the overwrite prompt")[0]
        d.press(SAVE_TITLE, "&Yes" if "&Yes" in prompt.buttons else "Yes")
        self.error_box_for(output)
        self.assertTrue(output.exists(), "the file that was there is kept")
        self.answer(APP_TITLE, "OK")
        self.assertEqual(output.read_bytes(), b"")
        self.assertEqual(sorted(os.listdir(self.disk)), ["filler", "old.iso"])
        self.assertEqual(converter_calls(self.programs), [])


if __name__ == "__main__":
    e2e_case.main()

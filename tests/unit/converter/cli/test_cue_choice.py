"""--no-cue ignores the cue sheet beside INPUT; --cue FILE names the one to read."""
import shutil

from cli_case import CliCase, main

AUDIO_FROM_CUE = "skipped 2 audio tracks (0:08)"
AUDIO_FROM_CONTENT = "skipped 900 sectors after the data track"


class CueChoice(CliCase):
    def setUp(self):
        super().setUp()
        self.image("game.bin", "--audio-tracks", "2", "--cue", "game.cue")
        (self.folder / "sheets").mkdir()
        shutil.copy(self.folder / "game.cue", self.folder / "sheets" / "renamed.cue")
        shutil.copy(self.folder / "game.bin", self.folder / "dump.bin")
        (self.folder / "broken").mkdir()
        shutil.copy(self.folder / "game.bin", self.folder / "broken" / "game.bin")
        (self.folder / "broken" / "game.cue").write_text('FILE "game.bin" BINARY\n  TRACK 01 MODE7/2352\n')
        self.image("set.bin", "--audio-tracks", "1", "--split", "--cue", "set.cue")

    def test_which_sheet_is_read(self):
        # arguments, exit code, in stderr, not in stderr
        table = [
            (["game.bin"], 0, AUDIO_FROM_CUE, AUDIO_FROM_CONTENT),
            (["--no-cue", "game.bin"], 0, AUDIO_FROM_CONTENT, AUDIO_FROM_CUE),
            (["broken/game.bin"], 5, "MODE7", AUDIO_FROM_CONTENT),
            (["--no-cue", "broken/game.bin"], 0, AUDIO_FROM_CONTENT, "MODE7"),
            (["dump.bin"], 0, AUDIO_FROM_CONTENT, AUDIO_FROM_CUE),
            (["--cue", "sheets/renamed.cue", "dump.bin"], 0,
             "cue FILE 'game.bin': using 'dump.bin', named on the command line", AUDIO_FROM_CONTENT),
            (["--cue=sheets/renamed.cue", "dump.bin"], 0, AUDIO_FROM_CUE, AUDIO_FROM_CONTENT),
            (["--cue", "game.cue", "--no-cue", "game.bin"], 0, AUDIO_FROM_CONTENT, AUDIO_FROM_CUE),
            (["--cue", "set.cue", "set.bin"], 0, "skipped 1 audio track", ""),
        ]
        for args, code, said, unsaid in table:
            with self.subTest(args=args):
                for convert in (False, True):
                    r = self.velmora(*(["--check"] if not convert else ["-f"]), *args,
                                     *(["out.iso"] if convert else []))
                    self.assertEqual(r.code, code, r)
                    self.assertIn(said, r.out + r.err)
                    if unsaid:
                        self.assertNotIn(unsaid, r.out + r.err)

    def test_a_named_sheet_that_does_not_lead_to_the_image(self):
        table = [
            (["--cue", "missing.cue", "game.bin"], 5, "cannot read the cue sheet 'missing.cue'"),
            (["--cue", "set.cue", "set (Track 2).bin"], 5,
             "'set.cue' does not describe 'set (Track 2).bin': its data track lies in another file"),
            (["--cue", "broken/game.cue", "game.bin"], 5, "MODE7"),
        ]
        for args, code, message in table:
            with self.subTest(args=args):
                r = self.velmora(*args, "out.iso")
                self.assertEqual(r.code, code, r)
                self.assertIn(message, r.out)
                self.assertFalse((self.folder / "out.iso").exists())

    def test_a_cue_sheet_as_input_takes_neither_option(self):
        for args in (["--cue", "game.cue", "game.cue", "out.iso"], ["--no-cue", "game.cue", "out.iso"],
                     ["--check", "--no-cue", "game.bin", "game.cue"]):
            with self.subTest(args=args):
                r = self.velmora(*args)
                self.assertEqual(r.code, 2, r)
                self.assertIn("'game.cue' is a cue sheet itself", r.err)
                self.assertEqual(r.out, "")


if __name__ == "__main__":
    main()

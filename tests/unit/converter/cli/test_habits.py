"""The command line as users of other converters expect it: an existing file kept unless
-f, -q and -v, every detail line naming its image among several, --report - for a pipe,
and a --help that fits a terminal."""
import json
import subprocess

from cli_case import PROGRAM, CliCase, main

PLACEHOLDER = b"temp\r\n"


def damaged(first, last):
    """--damage options for every other sector from `first` to `last`, beyond repair."""
    return [option for n in range(first, last + 1, 2) for option in ("--damage", f"{n}:400")]


class Habits(CliCase):
    def test_an_existing_output_is_kept_without_force(self):
        # what OUTPUT held, the options, exit code, whether it was replaced
        earlier = b"an earlier image" * 100
        table = [
            (earlier, [], 6, False),
            (earlier, ["-f"], 0, True),
            (earlier, ["--force"], 0, True),
            (earlier, ["-qf"], 0, True),
            (PLACEHOLDER, [], 0, True),  # the window's placeholder: its save dialog asked
            (b"", [], 0, True),
            (PLACEHOLDER + b"x", [], 6, False),
        ]
        self.image("game.bin")
        for before, options, code, replaced in table:
            with self.subTest(before=before[:20], options=options):
                (self.folder / "game.iso").write_bytes(before)
                r = self.velmora(*options, "game.bin", "game.iso")
                self.assertEqual(r.code, code, r)
                after = (self.folder / "game.iso").read_bytes()
                if replaced:
                    self.assertEqual(after[0x8001:0x8006], b"CD001")
                else:
                    self.assertEqual(after, before)
                    self.assertEqual(r.out, "FAIL game.bin: 'game.iso' already exists: it was kept as it was. Give -f "
                                            "(--force) to replace it, or another name for the ISO image.\n")
                self.assertEqual(self.files(), ["game.bin", "game.iso"], "a temporary file was left")

    def test_files_in_the_folder_are_kept_without_force(self):
        # each command, the file of the user's in its folder
        self.image("game.bin", "--audio-tracks", "1", "--cue", "game.cue")
        table = [
            (["--extract", "out"], "out/DATA.BIN"),
            (["--tracks", "out"], "out/game (Track 02).wav"),
            (["--to", "out"], "out/game.iso"),
        ]
        for command, name in table:
            with self.subTest(command=command):
                out = self.folder / "out"
                out.mkdir(exist_ok=True)
                for old in out.iterdir():
                    old.unlink()
                (self.folder / name).write_text("a file of mine\n")
                r = self.velmora(*command, "game.cue")
                self.assertEqual(r.code, 6, r)
                self.assertIn(f"'{name}' already exists", r.out)
                self.assertIn("-f (--force)", r.out)
                self.assertEqual(self.files(out), [name.split("/")[1]], "something else was written")
                self.assertEqual((self.folder / name).read_text(), "a file of mine\n")
                r = self.velmora(*command, "-f", "game.cue")
                self.assertEqual(r.code, 0, r)
                self.assertNotEqual((self.folder / name).read_text(errors="replace"), "a file of mine\n")

    def test_quiet_verbose_and_the_image_on_every_detail_line(self):
        self.image("bad.bin", *damaged(24, 78), iso="minimal:80")
        self.image("worse.bin", "--damage", "30:400", iso="minimal:60")
        r = self.velmora("-q", "bad.bin", "bad.iso")
        self.assertEqual((r.code, r.err), (0, ""), r)
        self.assertEqual(len(r.lines), 1, r)
        self.assertTrue(r.out.startswith("WARN bad.bin -> bad.iso"), r)

        normal = self.velmora("--check", "bad.bin")
        self.assertIn("and 8 more", normal.err)  # the console's list stops after a few
        verbose = self.velmora("-v", "--check", "bad.bin")
        self.assertIn("velmora: read 'bad.bin', without a cue sheet", verbose.err)
        self.assertNotIn("more", verbose.err)
        self.assertIn("78 (/DATA.BIN;1)", verbose.err)
        self.assertEqual(verbose.out, normal.out)

        many = self.velmora("--check", "bad.bin", "worse.bin")
        details = many.err.splitlines()
        self.assertTrue(any(line.startswith("velmora: bad.bin: ") for line in details), many)
        self.assertTrue(any(line.startswith("velmora: worse.bin: ") for line in details), many)
        for line in details:
            self.assertRegex(line, r"^velmora: (bad|worse)\.bin: ")
        self.assertFalse(self.velmora("--check", "bad.bin").err.startswith("velmora: bad.bin:"))

    def test_report_to_standard_output(self):
        self.image("game.bin")
        r = self.velmora("--report", "-", "--check", "game.bin")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(json.loads(r.out)["images"][0]["verdict"], "OK")
        self.assertTrue(r.err.startswith("OK   game.bin: valid ISO 9660"), r)
        # standard error where standard output goes: the JSON would be mixed with the verdicts
        mixed = subprocess.run([PROGRAM, "--report", "-", "--check", "game.bin"], cwd=self.folder,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(mixed.returncode, 2, mixed.stdout)
        self.assertIn("--report - writes the JSON to standard output", mixed.stdout)
        self.assertNotIn("{", mixed.stdout)

    def test_help_fits_a_terminal_and_says_where_bugs_go(self):
        r = self.velmora("--help")
        self.assertEqual(r.code, 0, r)
        for line in r.lines:
            self.assertLessEqual(len(line), 80, line)
        self.assertLess(len(r.lines), 60)
        self.assertRegex(r.out, r"Report bugs to <[^>]+@[^>]+>")
        self.assertIn("man velmora", r.out)
        for option in ("-f, --force", "-q, --quiet", "-v, --verbose"):
            self.assertIn(option, r.out)


if __name__ == "__main__":
    main()

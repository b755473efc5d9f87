"""velmora --check INPUT...: everything a conversion checks, nothing written; the exit
code says whether the image is good."""
import re

from cli_case import CliCase, main

# name, fixture writer options, exit code, verdict, a detail line on stderr (or "")
CHECKS = [
    ("good", [], 0, "OK", ""),
    ("repaired by its ECC", ["--damage", "30"], 0, "OK", "repaired by ECC: 1 sector, LBA 30 (/DATA.BIN;1)"),
    ("damaged beyond repair", ["--damage", "40:400"], 1, "WARN", "damaged, written as read: 1 sector, LBA 40 (/DATA.BIN;1)"),
    ("a fill record", ["--zeroed", "41"], 1, "WARN", "unreadable (the dump holds a fill record)"),
    ("a damaged path table", ["--damage", "19:400"], 1, "WARN", "the file tree is damaged: bad sectors in path table"),
    ("a sector written twice", ["--duplicated", "16"], 1, "WARN", "1 sector written twice, kept once"),
    ("a sector out of place", ["--swapped", "18"], 1, "WARN", "found out of place, put back in place"),
    ("a sector dropped", ["--dropped", "17"], 1, "WARN", "missing (the sector addresses skip them)"),
    ("Form 2 sectors", ["--form2", "30-39"], 1, "WARN", "10 sectors in Form 2"),
    ("no EDC at all", ["--without-edc"], 0, "OK", "no EDC/ECC in this image"),
    ("a lost sync", ["--broken-sync", "20"], 0, "OK", ""),
    ("cut into its file", ["--cut", "10"], 7, "FAIL", ""),
    ("2336-byte sectors", ["--sector-size", "2336", "--mode", "form1"], 0, "OK", ""),
    ("2448-byte sectors", ["--sector-size", "2448"], 0, "OK", ""),
    ("cooked", ["--sector-size", "2048"], 0, "OK", ""),
    ("stored pregap", ["--pregap"], 0, "OK", ""),
    ("a later session", ["--first-lba", "3000"], 0, "OK", ""),
    ("ECM-encoded with its cue", ["--container", "ecm", "--cue", "game.cue"], 0, "OK", "decoding 'game.bin.ecm'"),
]


class Check(CliCase):
    def test_each_image_writes_nothing_and_says_what_a_conversion_says(self):
        for name, options, code, verdict, detail in CHECKS:
            with self.subTest(name):
                for old in self.folder.iterdir():
                    old.unlink()
                image = self.image("game.bin.ecm" if "--container" in options else "game.bin", *options).name
                before = self.files()
                checked = self.velmora("--check", image)
                self.assertEqual(self.files(), before, "--check wrote nothing")
                self.assertEqual(checked.code, code, checked)
                self.assertEqual(len(checked.lines), 1, checked)
                self.assertTrue(checked.out.startswith(f"{verdict:4} {image}: "), checked)
                self.assertIn(detail, checked.err)
                if verdict == "FAIL":
                    continue
                converted = self.velmora(image, "game.iso")
                self.assertEqual(converted.code, 0, converted)  # WARN too: the front end's call
                self.assertEqual(converted.out.replace(" -> game.iso", ""), checked.out)
                self.assertEqual(converted.err, checked.err, "the same findings, line for line")

    def test_many_images_a_line_each_totals_and_the_highest_code(self):
        self.image("good.bin")
        self.image("bad.bin", "--damage", "40:400")
        self.image("cut.bin", "--cut", "10")
        (self.folder / "notes.txt").write_text("not an image\n" * 400)
        table = [
            (["good.bin"], 0, None),
            (["good.bin", "good.bin"], 0, "2 images: 2 OK, 0 WARN, 0 FAIL"),
            (["good.bin", "bad.bin"], 1, "2 images: 1 OK, 1 WARN, 0 FAIL"),
            (["bad.bin", "missing.bin", "good.bin"], 3, "3 images: 1 OK, 1 WARN, 1 FAIL"),
            (["notes.txt", "cut.bin", "bad.bin"], 7, "3 images: 0 OK, 1 WARN, 2 FAIL"),
        ]
        for inputs, code, totals in table:
            with self.subTest(inputs=inputs):
                r = self.velmora("--check", *inputs)
                self.assertEqual(r.code, code, r)
                verdicts = r.lines[:len(inputs)]
                self.assertEqual([re.split(r"\s+", v)[1].rstrip(":") for v in verdicts], inputs, r)
                self.assertEqual(r.lines[len(inputs):], [totals] if totals else [], r)

    def test_usage_errors(self):
        table = [
            (["--check"], "give an INPUT image"),
            (["--check", "--to", ".", "a.bin"], "--check writes nothing: it takes no --to"),
            (["--check", "--cue", "a.cue", "a.bin", "b.bin"], "--cue names the cue sheet of one INPUT"),
            (["--check=yes", "a.bin"], "option '--check' takes no value"),
        ]
        for args, message in table:
            with self.subTest(args=args):
                r = self.velmora(*args)
                self.assertEqual(r.code, 2, r)
                self.assertEqual(r.out, "")
                self.assertIn(message, r.err)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The native converter as users install it: `cmake --install` into a fresh prefix, the
installed program run, its manual page read with `man -l`; and the .deb that CPack makes,
its fields, its listing and its program.

usage: test_native_install.py --build DIR --source DIR --version V
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from package_tools import cpack, help_exit_codes, run, test_main

ARGS = None
MAN_PAGE = "share/man/man1/velmora.1.gz"
COMPLETION = "share/bash-completion/completions/velmora"


def installed_files(prefix):
    return sorted(str(p.relative_to(prefix)) for p in Path(prefix).rglob("*") if p.is_file())


def expected_files():
    files = ["bin/velmora", MAN_PAGE, "share/doc/velmora/copyright", "share/doc/velmora/changelog.gz",
             "share/doc/velmora/report-format.md"]
    if (ARGS.source / "converter/cli/velmora.bash-completion").exists():
        files.append(COMPLETION)
    return sorted(files)


def read_manual(page):
    """The page as `man -l` shows it: plain text, unhyphenated, and groff's warnings."""
    env = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8")
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    result = subprocess.run(["man", "--warnings", "--no-hyphenation", "--no-justification",
                             "-l", str(page)], capture_output=True, text=True, env=env)
    return result.returncode, re.sub(r".\x08", "", result.stdout), result.stderr


def flat(text):
    return " ".join(text.split())


class InstalledConverter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = Path(cls.tmp.name) / "prefix"
        run("cmake", "--install", ARGS.build, "--prefix", cls.prefix)
        cls.program = cls.prefix / "bin/velmora"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_installs_the_program_its_page_and_licence(self):
        self.assertEqual(installed_files(self.prefix), expected_files())
        print("installed:", *installed_files(self.prefix), sep="\n  ")

    def test_the_installed_program_runs(self):
        out = run(self.program, "--version")
        self.assertEqual(out, f"velmora {ARGS.version}\n")
        print(f"{self.program} --version: {out.strip()}")
        usage = subprocess.run([self.program], capture_output=True, text=True)
        self.assertEqual(usage.returncode, 2)  # no arguments: a usage error, not a crash
        self.assertIn("usage: velmora", usage.stderr)

    def test_man_shows_the_page_without_warnings(self):
        code, page, warnings = read_manual(self.prefix / MAN_PAGE)
        self.assertEqual(code, 0)
        self.assertEqual(warnings, "")
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                        "EXAMPLES", "COPYRIGHT"):
            self.assertRegex(page, rf"(?m)^{heading}$")
        self.assertIn("velmora - convert a raw CD image to an ISO 9660 image", page)
        self.assertIn(f"velmora {ARGS.version}", page)  # the footer

    def test_the_page_documents_every_option_and_exit_code_of_help(self):
        help_text = run(self.program, "--help")
        _, page, _ = read_manual(self.prefix / MAN_PAGE)
        # An option line of --help: its spellings ("-h, --help"), the value it takes
        # ("--to DIR"), two spaces, the meaning.
        options = re.findall(r"(?m)^\s+(-\S*(?:, -\S+)*)(?: [A-Z]+)?(?:\s{2,}|$)", help_text)
        self.assertIn("-V, --version", options)
        self.assertIn("-t, --to", options)
        headings = {line.strip() for line in
                    page.split("OPTIONS", 1)[1].split("EXIT STATUS", 1)[0].splitlines()}
        for option in options:
            self.assertTrue(any(h == option or h.startswith(option + " ") for h in headings),
                            f'"{option}" has no entry in the page\'s OPTIONS')
        section = page.split("EXIT STATUS", 1)[1].split("EXAMPLES", 1)[0]
        codes = help_exit_codes(help_text)
        self.assertGreater(len(codes), 3)
        for code, meaning in codes:
            self.assertIn(f"{code} {meaning}", flat(section))


class DebianPackage(unittest.TestCase):
    def test_fields_listing_and_program(self):
        with tempfile.TemporaryDirectory() as tmp:
            deb = cpack(ARGS.build, Path(tmp) / "out")
            arch = run("dpkg", "--print-architecture").strip()
            self.assertEqual(deb.name, f"velmora_{ARGS.version}_{arch}.deb")
            fields = {f: run("dpkg-deb", "--field", deb, f).strip()
                      for f in ("Package", "Version", "Architecture", "Maintainer", "Depends",
                                "Section")}
            print(f"{deb.name}: {fields}")
            self.assertEqual(fields["Package"], "velmora")
            self.assertEqual(fields["Version"], ARGS.version)
            self.assertEqual(fields["Architecture"], arch)
            self.assertRegex(fields["Maintainer"], r".+ <.+@.+>")
            self.assertIn("libc6", fields["Depends"])  # found by dpkg-shlibdeps
            listing = run("dpkg-deb", "--contents", deb)
            print(listing)
            files = sorted(line.split()[-1].lstrip("./") for line in listing.splitlines()
                           if not line.startswith("d"))
            self.assertEqual(files, ["usr/" + f for f in expected_files()])
            root = Path(tmp) / "root"
            run("dpkg-deb", "--extract", deb, root)
            program = root / "usr/bin/velmora"
            self.assertEqual(run(program, "--version"), f"velmora {ARGS.version}\n")
            self.assertNotIn(".debug_info", run("objdump", "-h", program), "not stripped")
            print(f"usr/bin/velmora in the package: {program.stat().st_size:,} bytes")
            self.assertIn(f"velmora ({ARGS.version}) unstable", run("zcat", root / "usr/share/doc/velmora/changelog.gz"))
            copyright_file = (root / "usr/share/doc/velmora/copyright").read_text()
            self.assertIn("License: Expat", copyright_file)
            self.assertIn(" THE SOFTWARE IS PROVIDED \"AS IS\"", copyright_file)
            # Debian's own checker, every tag down to the pedantic ones.
            lint = subprocess.run(["lintian", "--info", "--pedantic", "--display-info", str(deb)],
                                  capture_output=True, text=True)
            tags = [line for line in lint.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
            print("lintian:", *(tags or ["no tags"]), sep="\n  ")
            self.assertEqual(tags, [])
            # Built hardened: bound at start, read-only relocations, the checked functions.
            headers = run("readelf", "--dynamic", "--program-headers", "--symbols", "--wide", program)
            self.assertIn("GNU_RELRO", headers)
            self.assertRegex(headers, r"\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\)\s+Flags: NOW")
            self.assertIn("__stack_chk_fail", headers)
            self.assertRegex(headers, r"__\w+_chk@")


if __name__ == "__main__":
    test_main(sys.modules[__name__], build=Path, source=Path, version=str)

#!/usr/bin/python3
"""A Windows build's release files read back: the programs in dist/<target>/ stripped, each
with its .debug file and a debug link that matches it; the version resource and the
manifest inside each program; the ZIP's listing and contents. Prints the sizes and the
listing, the figures a release note wants.

usage: test_windows_files.py --dist DIR --build DIR --version V --objdump TOOL
                             --objcopy TOOL [--wine-run SCRIPT]
"""
import re
import sys
import tempfile
import unittest
import zipfile
import zlib
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from package_tools import cpack, help_exit_codes, run, test_main

PROGRAMS = ["velmora_gui", "velmora"]
ARGS = None

# Where the manifest says what (XPath from its root).
ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SMI2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
RUN_LEVEL = (f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/"
             f"{ASM3}requestedExecutionLevel")
COMMON_CONTROLS = f"{ASM1}dependency/{ASM1}dependentAssembly/{ASM1}assemblyIdentity"
SUPPORTED_OS = f"{COMPAT}compatibility/{COMPAT}application/{COMPAT}supportedOS"
DPI_AWARE = f"{ASM3}application/{ASM3}windowsSettings/{SMI2005}dpiAware"
SUPPORTED_OS_COUNT = 5  # Vista, 7, 8, 8.1, 10/11


def sections(path):
    """The section names of a PE file, as objdump lists them."""
    listing = run(ARGS.objdump, "-h", path)
    return re.findall(r"^\s*\d+\s+(\S+)\s", listing, re.MULTILINE)


def debug_link(path):
    """(file name, CRC-32) from a program's .gnu_debuglink section."""
    with tempfile.TemporaryDirectory() as tmp:
        dumped = Path(tmp) / "link"
        run(ARGS.objcopy, f"--dump-section=.gnu_debuglink={dumped}", path, Path(tmp) / "copy")
        data = dumped.read_bytes()
    name, _, rest = data.partition(b"\0")
    crc_at = (len(name) + 1 + 3) & ~3  # the name, its NUL, padding to four bytes
    return name.decode(), int.from_bytes(data[crc_at:crc_at + 4], "little")


class PeResources:
    """The resources of a PE file, from its .rsrc section: {(type, name): bytes}."""

    def __init__(self, path):
        data = Path(path).read_bytes()
        pe = int.from_bytes(data[0x3C:0x40], "little")
        sections_count = int.from_bytes(data[pe + 6:pe + 8], "little")
        optional_size = int.from_bytes(data[pe + 20:pe + 22], "little")
        table = pe + 24 + optional_size
        self.items = {}
        for i in range(sections_count):
            entry = data[table + 40 * i:table + 40 * (i + 1)]
            if entry[:8].rstrip(b"\0") == b".rsrc":
                self.rva = int.from_bytes(entry[12:16], "little")
                raw = int.from_bytes(entry[20:24], "little")
                size = int.from_bytes(entry[16:20], "little")
                self.section = data[raw:raw + size]
                self._walk(0, [])

    def _u(self, at, size):
        return int.from_bytes(self.section[at:at + size], "little")

    def _walk(self, at, path):
        count = self._u(at + 12, 2) + self._u(at + 14, 2)
        for i in range(count):
            name, target = self._u(at + 16 + 8 * i, 4), self._u(at + 20 + 8 * i, 4)
            key = path + [name & 0x7FFFFFFF if not name & 0x80000000 else f"named@{name}"]
            if target & 0x80000000:
                self._walk(target & 0x7FFFFFFF, key)
            else:
                rva, size = self._u(target, 4), self._u(target + 4, 4)
                start = rva - self.rva
                self.items[(key[0], key[1])] = self.section[start:start + size]

    def get(self, kind, name):
        return self.items.get((kind, name))


def version_strings(blob):
    """The StringFileInfo values of a VERSIONINFO resource (UTF-16 key, value pairs)."""
    text = blob.decode("utf-16-le", errors="replace")
    values = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "InternalName",
                "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"):
        match = re.search(key + r"\x00+([^\x00]+)", text)
        values[key] = match.group(1) if match else None
    return values


class ReleasePrograms(unittest.TestCase):
    def test_programs_are_stripped_and_their_debug_files_match_the_link(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                exe = ARGS.dist / f"{name}.exe"
                debug = ARGS.dist / f"{name}.debug"
                self.assertTrue(debug.exists(), f"{debug} missing")
                exe_sections = sections(exe)
                self.assertEqual([s for s in exe_sections if s.startswith(".debug")], [])
                self.assertIn(".gnu_debuglink", exe_sections)
                self.assertNotRegex(run(ARGS.objdump, "-t", exe), r"\[\s*\d+\]\(sec",
                                    "symbols left in the program")
                self.assertIn(".debug_info", sections(debug))
                self.assertIn(".debug_line", sections(debug))
                link_name, link_crc = debug_link(exe)
                self.assertEqual(link_name, debug.name)
                self.assertEqual(link_crc, zlib.crc32(debug.read_bytes()),
                                 "the .debug file is not the one the program was built with")
                print(f"{exe.name}: {exe.stat().st_size:,} bytes stripped, "
                      f"{debug.name}: {debug.stat().st_size:,} bytes")

    def test_version_resource_names_the_project_version(self):
        major, minor, patch = (int(p) for p in ARGS.version.split(".")[:3])
        for name in PROGRAMS:
            with self.subTest(program=name):
                listing = run(ARGS.objdump, "-p", ARGS.dist / f"{name}.exe")
                resource_types = listing.split("The .rsrc Resource Directory section:")[-1]
                for kind in ("0x000010", "0x000018"):  # RT_VERSION, RT_MANIFEST
                    self.assertRegex(resource_types, rf"(?m)^\S+\s{{3}}Entry: ID: {kind},")
                blob = PeResources(ARGS.dist / f"{name}.exe").get(16, 1)  # RT_VERSION
                self.assertIsNotNone(blob, "no VERSIONINFO")
                fixed_at = blob.find((0xFEEF04BD).to_bytes(4, "little"))
                self.assertGreater(fixed_at, 0)
                ms = int.from_bytes(blob[fixed_at + 8:fixed_at + 12], "little")
                ls = int.from_bytes(blob[fixed_at + 12:fixed_at + 16], "little")
                self.assertEqual((ms >> 16, ms & 0xFFFF, ls >> 16), (major, minor, patch))
                values = version_strings(blob)
                self.assertEqual(values["FileVersion"], ARGS.version)
                self.assertEqual(values["ProductVersion"], ARGS.version)
                self.assertEqual(values["ProductName"], "Velmora GUI")
                self.assertEqual(values["OriginalFilename"], f"{name}.exe")
                # Task Manager's name for it: short, no sentence.
                self.assertLessEqual(len(values["FileDescription"]), 20, values["FileDescription"])
                self.assertNotIn(":", values["FileDescription"])
                self.assertTrue(values["LegalCopyright"].startswith("Copyright (c) "))
                print(f"{name}.exe: FileVersion {values['FileVersion']}, "
                      f"\"{values['FileDescription']}\"")

    def test_manifest_asks_for_what_each_program_needs(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                blob = PeResources(ARGS.dist / f"{name}.exe").get(24, 1)  # RT_MANIFEST, 1
                self.assertIsNotNone(blob, "no manifest")
                root = ElementTree.fromstring(blob)
                self.assertEqual(root.find(f"{ASM1}assemblyIdentity").get("version"),
                                 ARGS.version + ".0")
                self.assertEqual(root.find(RUN_LEVEL).get("level"), "asInvoker")
                self.assertEqual(len(root.findall(SUPPORTED_OS)), SUPPORTED_OS_COUNT)
                controls = root.find(COMMON_CONTROLS)
                if name == "velmora_gui":
                    self.assertEqual(controls.get("name"), "Microsoft.Windows.Common-Controls")
                    self.assertEqual(controls.get("version"), "6.0.0.0")
                    self.assertEqual(root.find(DPI_AWARE).text, "false")  # system-scaled
                else:  # a console program: no dialogs of its own
                    self.assertIsNone(controls)


class ReleaseZip(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.zip_path = cpack(ARGS.build, self.tmp.name)
        self.folder = f"velmora-gui-{ARGS.version}-{ARGS.dist.name}"

    def tearDown(self):
        self.tmp.cleanup()

    def test_listing_name_and_contents(self):
        self.assertEqual(self.zip_path.name, f"{self.folder}.zip")
        with zipfile.ZipFile(self.zip_path) as archive:
            infos = archive.infolist()
            print(f"{self.zip_path.name}:")
            for info in infos:
                print(f"  {info.file_size:>10,}  {info.filename}")
            files = {i.filename for i in infos if not i.is_dir()}
            self.assertEqual(files, {f"{self.folder}/{n}" for n in
                                     ("velmora_gui.exe", "velmora.exe", "README.txt",
                                      "LICENSE.txt", "CHANGELOG.txt", "report-format.md")})
            source = Path(__file__).resolve().parents[2]
            for shipped, original in (("CHANGELOG.txt", "CHANGELOG.md"), ("report-format.md", "docs/report-format.md")):
                self.assertEqual(archive.read(f"{self.folder}/{shipped}").replace(b"\r\n", b"\n"),
                                 (source / original).read_bytes(), shipped)
            for name in PROGRAMS:  # the stripped programs themselves
                self.assertEqual(archive.read(f"{self.folder}/{name}.exe"),
                                 (ARGS.dist / f"{name}.exe").read_bytes())
            readme = archive.read(f"{self.folder}/README.txt")
            licence = archive.read(f"{self.folder}/LICENSE.txt")
        for text in (readme, licence):
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "bare LF in a .txt")
        source_licence = (Path(__file__).resolve().parents[2] / "LICENSE").read_bytes()
        self.assertEqual(licence.replace(b"\r\n", b"\n"), source_licence)
        readme = readme.decode("ascii")
        self.assertIn(f"Velmora GUI {ARGS.version}", readme)
        self.assertIn("MIT", readme)

    def test_readme_lists_the_exit_codes_the_converter_prints(self):
        if not ARGS.wine_run:
            self.skipTest("this build's converter cannot run here")
        with zipfile.ZipFile(self.zip_path) as archive:
            readme = archive.read(f"{self.folder}/README.txt").decode("ascii")
        help_text = run(ARGS.wine_run, ARGS.dist / "velmora.exe", "--help").replace("\r", "")
        codes = help_exit_codes(help_text)
        self.assertGreater(len(codes), 3)
        for code, meaning in codes:
            self.assertIn(f"  {code}  {meaning}\r\n", readme)


if __name__ == "__main__":
    test_main(sys.modules[__name__], dist=Path, build=Path, version=str, objdump=str,
              objcopy=str, wine_run=(str, ""))

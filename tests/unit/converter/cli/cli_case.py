"""What the command-line tests share: the program and the fixture writer from the build
(VELMORA, MAKE_RAW_IMAGE), a folder of the test's own, images made into it."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

PROGRAM = os.environ["VELMORA"]
FIXTURE_WRITER = os.environ["MAKE_RAW_IMAGE"]
SOURCE = Path(os.environ.get("VELMORA_SOURCE", Path(__file__).resolve().parents[4]))


class Result:
    def __init__(self, completed):
        self.code = completed.returncode
        self.out = completed.stdout
        self.err = completed.stderr
        self.lines = completed.stdout.splitlines()

    def __repr__(self):
        return f"exit {self.code}\nstdout:\n{self.out}stderr:\n{self.err}"


class CliCase(unittest.TestCase):
    def setUp(self):
        temporary = tempfile.TemporaryDirectory(prefix="velmora-cli-")
        self.addCleanup(temporary.cleanup)
        self.folder = Path(temporary.name)

    def image(self, name, *options, iso="minimal:60"):
        """Writes image `name` into the test's folder with the fixture writer's options."""
        subprocess.run([FIXTURE_WRITER, *map(str, options), iso, str(self.folder / name)],
                       check=True, capture_output=True, cwd=self.folder)
        return self.folder / name

    def velmora(self, *args):
        """Runs the converter in the test's folder (names relative to it)."""
        return Result(subprocess.run([PROGRAM, *map(str, args)], capture_output=True, text=True,
                                     cwd=self.folder))

    def files(self, folder=None):
        """Every name in the folder, below it too."""
        root = Path(folder or self.folder)
        return sorted(str(p.relative_to(root)) for p in root.rglob("*"))


def main():
    unittest.main(verbosity=2)

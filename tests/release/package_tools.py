"""What the release tests share: running a tool, and CPack making a build's package in a
folder of the test's own (not dist/, which belongs to the user)."""
import argparse
import subprocess
import sys
import unittest
from pathlib import Path


def run(*command, **kwargs):
    """Runs a command, fails the test with its output if it fails; returns its stdout."""
    result = subprocess.run([str(c) for c in command], capture_output=True, text=True,
                            errors="replace", **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} exited {result.returncode}:\n"
                             f"{result.stdout}{result.stderr}")
    return result.stdout


def cpack(build, out):
    """The package of `build` (ZIP or .deb, as its CPackConfig says) made into `out`."""
    run("cpack", "--config", Path(build) / "CPackConfig.cmake", "-B", out,
        "-D", f"CPACK_OUTPUT_FILE_PREFIX={out}")
    made = [p for p in Path(out).iterdir() if p.suffix in (".zip", ".deb")]
    if len(made) != 1:
        raise AssertionError(f"cpack made {made} in {out}")
    return made[0]


def help_exit_codes(help_text):
    """The (code, meaning) lines under "exit codes:" in a converter's --help."""
    codes = []
    listing = help_text.split("exit codes:", 1)[1] if "exit codes:" in help_text else ""
    for line in listing.splitlines():
        parts = line.strip().split(None, 1)
        if len(parts) == 2 and parts[0].isdigit():
            codes.append((parts[0], parts[1]))
    return codes


def test_main(module, **options):
    """Reads the options (name=type, or name=(type, default)) into module.ARGS and runs
    the module's tests, leaving unittest the arguments it knows."""
    parser = argparse.ArgumentParser()
    for name, kind in options.items():
        flag = "--" + name.replace("_", "-")
        if isinstance(kind, tuple):
            parser.add_argument(flag, type=kind[0], default=kind[1])
        else:
            parser.add_argument(flag, type=kind, required=True)
    module.ARGS, rest = parser.parse_known_args()
    unittest.main(module=module, argv=[sys.argv[0], "-v", *rest])

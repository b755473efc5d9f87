"""Raw CD images for the tests: an ISO 9660 image made by xorriso from a folder of files,
wrapped into raw 2352-byte sectors by the project's fixture writer (tests/fixtures)."""
import random
import subprocess
from pathlib import Path


def make_iso(folder, volume, seed):
    """An ISO image of a few files whose content depends on `seed`, so images made with
    different seeds differ; returns its path."""
    folder = Path(folder)
    tree = folder / f"{volume}-files"
    tree.mkdir(parents=True)
    rng = random.Random(seed)
    (tree / "README.TXT").write_text(f"volume {volume}, seed {seed}\n")
    (tree / "DATA.BIN").write_bytes(rng.randbytes(200_000 + 4096 * rng.randrange(64)))
    (tree / "SUB").mkdir()
    (tree / "SUB" / "MORE.TXT").write_text("x" * rng.randrange(1, 5000))
    iso = folder / f"{volume}.iso"
    subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-J", "-V", volume,
                    "-o", str(iso), str(tree)], check=True, capture_output=True)
    return iso


def make_raw_image(fixture_writer, iso, image, options=()):
    """`options`: the fixture writer's own, e.g. ("--damage", "30:400")."""
    subprocess.run([fixture_writer, *options, str(iso), str(image)], check=True,
                   capture_output=True)
    return Path(image)


def make_sample(fixture_writer, folder, name, volume="SAMPLE", seed=1, options=()):
    """A raw image `name` in `folder` and the ISO it was made from: (image, iso)."""
    iso = make_iso(Path(folder) / "sources", volume, seed)
    return make_raw_image(fixture_writer, iso, Path(folder) / name, options), iso


def iso_info(iso):
    """iso-info's reading of an ISO image: (exit code, its report)."""
    result = subprocess.run(["iso-info", "-i", str(iso), "-f"], capture_output=True,
                            text=True, errors="replace")
    return result.returncode, result.stdout + result.stderr

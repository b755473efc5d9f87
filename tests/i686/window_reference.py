#!/usr/bin/python3
"""The 64-bit program's window, taken as the guest takes the 32-bit one (window_look), for
the guest to compare with.

    window_reference.py FOLDER    (on a display; VELMORA_E2E_CONFIG names the win64
                                   build's end-to-end configuration)
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
import e2e_case  # noqa: E402
import gui_driver  # noqa: E402
import window_look  # noqa: E402


def main():
    folder = Path(sys.argv[1]).resolve()
    desktop = gui_driver.Desktop(e2e_case.config(), "i686-reference",
                                 folder=folder / "work", shots=folder / "screens")
    try:
        window_look.capture(desktop, desktop.stage(), folder)
    finally:
        desktop.stop()
    print(f"window_reference: the 64-bit window in {folder}/window.png")


if __name__ == "__main__":
    main()

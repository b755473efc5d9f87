#!/usr/bin/python3
"""What ./run does without a display: drops an image on the program as a person would,
answers the save dialog, and reports the outcome box, the screenshots and the ISO check.

    drop_sample.py --programs DIR --folder DIR [--image IMAGE]

DIR holds velmora_gui.exe and velmora.exe. Without IMAGE a sample image is made from an
ISO built by xorriso, and the result must equal that ISO. After a WARN or a FAIL the
converter's console waits for a key, as it does for a person: it is read, the verdict said,
and a key pressed in it, as a person would. Exit 0 only on success (a WARN is one: the ISO
is written, its doubts said); what goes wrong is said in a line, not a traceback.
"""
import argparse
import sys
from pathlib import Path

import e2e_case
from gui_driver import (APP_TITLE, CONVERSION_SECONDS, PRESS_ANY_KEY, SUCCESS_TEXT, Desktop,
                        as_listed)
from sample_images import iso_info, make_sample


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--programs", required=True, type=Path)
    parser.add_argument("--folder", required=True, type=Path)
    parser.add_argument("--image", type=Path)
    args = parser.parse_args()

    config = e2e_case.config()
    folder = args.folder.resolve()
    desktop = Desktop(config, "run", folder=folder / "work", shots=folder / "screenshots")
    try:
        return drive(desktop, config, args)
    except (AssertionError, OSError) as e:  # a wait that ran out, a program that would not start
        print(f"run: stopped: {e}")
        return 1
    finally:
        desktop.stop()
        print(f"run: screenshots in {desktop.shots}")


def drive(desktop, config, args):
    source_iso = None
    if args.image:
        image = args.image.resolve()
    else:
        image, source_iso = make_sample(config.fixture_writer, desktop.folder, "sample.bin",
                                        volume="VELMORA_SAMPLE")
        print(f"run: made the sample image {image} from {source_iso}")
    output = desktop.folder / (image.stem + ".iso")

    desktop.start(args.programs.resolve())
    desktop.screenshot("started")
    print(f"run: dropping {image} on the window")
    desktop.drop_on_main_window([image])
    desktop.answer_save_dialog(output)
    print(f"run: saving as {output}")
    outcome = desktop.wait_for(lambda: desktop.dialog(APP_TITLE) or desktop.dialog("Confirm")
                               or waiting_console(desktop),
                               "the outcome box", timeout=CONVERSION_SECONDS)
    verdict = "OK"
    if isinstance(outcome, str):  # the console holds a WARN or a FAIL until a key is pressed
        desktop.screenshot("console")
        lines = [line.rstrip() for line in outcome.splitlines() if line.strip()]
        verdict = next((line.split()[0] for line in lines if line.startswith(("WARN", "FAIL"))), "?")
        print("run: the converter's console says:\n    " +
              "\n    ".join(line for line in lines if line != PRESS_ANY_KEY))
        print(f"run: the verdict is {verdict}; pressing a key in the console, as a person would")
        console = desktop.console_window()
        if console:
            desktop.click(console.point(console.width // 2, console.height // 2))
        desktop.key("space")
        outcome = desktop.wait_for(lambda: desktop.dialog(APP_TITLE) or desktop.dialog("Confirm"),
                                   "the outcome box", timeout=CONVERSION_SECONDS)
    box = outcome
    desktop.screenshot("outcome")
    shown = box.message.replace("\\r", "\n    ")
    print(f'run: the box "{box.text}" says:\n    {shown}')
    desktop.press(box.text, box.buttons[-1])  # OK, or No: keep what is there
    desktop.wait_until_idle()

    if box.text != APP_TITLE or box.message != as_listed(SUCCESS_TEXT):
        print("run: the conversion failed")
        return 1
    code, report = iso_info(output)
    print(f"run: iso-info {'opens' if code == 0 else 'cannot open'} {output}")
    if code != 0:
        print(report)
        return 1
    if source_iso is not None:
        same = output.read_bytes() == source_iso.read_bytes()
        print(f"run: the ISO {'equals' if same else 'DIFFERS FROM'} the ISO of the sample")
        if not same:
            return 1
    print(f"run: converted ({verdict}), {output.stat().st_size} bytes in {output}")
    return 0


def waiting_console(desktop):
    """What the converter's console shows once it waits for a key, else None."""
    text = desktop.console_text()
    return text if text and PRESS_ANY_KEY in text else None


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""What ./run does without a display: drops an image on the program as a person would,
answers the save dialog, and reports the outcome box, the screenshots and the ISO check.

    drop_sample.py --programs DIR --folder DIR [--image IMAGE]

DIR holds velmora_gui.exe and velmora.exe. Without IMAGE a sample image is made from an
ISO built by xorriso, and the result must equal that ISO. Exit 0 only on success.
"""
import argparse
import sys
from pathlib import Path

import e2e_case
from gui_driver import APP_TITLE, CONVERSION_SECONDS, SUCCESS_TEXT, Desktop, as_listed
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
    box = desktop.wait_for(lambda: desktop.dialog(APP_TITLE) or desktop.dialog("Confirm"),
                           "the outcome box", timeout=CONVERSION_SECONDS)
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
    print(f"run: converted, {output.stat().st_size} bytes in {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

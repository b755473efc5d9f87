"""Drives velmora_gui.exe under Wine as a person would: mouse and keyboard through xdotool
on the X display, files dragged from a GTK drag source, windows read back with wintool.exe
(tests/win/support), screenshots with ImageMagick. Every wait is bounded and ends with a
screenshot and the window list when the awaited state never came.
"""
import contextlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEBIAN_PYTHON = "/usr/bin/python3"  # has gi; another python3 on PATH may not
# Longer where everything runs slower, as in the emulated guest of scripts/i686-lane.
WAIT_SECONDS = int(os.environ.get("VELMORA_E2E_WAIT_SECONDS", "60"))
CONVERSION_SECONDS = 240
# The pause between two mouse moves of a drag: the drag source and the drop target trade
# several X messages per move, and a hand is not faster than this either.
HAND_PACE = 0.1
# How long a held program runs between two looks (Desktop.held_once).
HELD_STEP = 0.05

SUCCESS_TEXT = ("Convertion Successfully completed!\r"
                "Please check if the result is a valid ISO format file!")
EMPTY_RESULT_TEXT = ("It seems that your extracted file is 0 bytes in filesize, "
                     "would you like to delete this file?")
APP_TITLE = "Velmora GUI"
SAVE_TITLE = "Save ISO file as..."
CONSOLE_CLASS = "WineConsoleClass"  # the window of a console that Wine's conhost draws
PRESS_ANY_KEY = "Press any key to close this window."


def windows_path(path):
    """The name Wine gives a Linux path: its Z: drive is the Linux root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def as_listed(text):
    """A text as wintool prints it: CR and LF shown as \\r and \\n."""
    return text.replace("\r", "\\r").replace("\n", "\\n")


@dataclass
class Window:
    cls: str
    text: str
    x: int
    y: int
    width: int
    height: int
    flags: str
    children: list = field(default_factory=list)  # (class, text) pairs

    def child_texts(self, cls):
        return [text for c, text in self.children if c == cls]

    @property
    def buttons(self):
        return self.child_texts("Button")

    @property
    def message(self):
        """A message box's text: its one non-empty static (the other holds the icon)."""
        texts = [t for t in self.child_texts("Static") if t]
        return texts[0] if len(texts) == 1 else None

    @property
    def disabled(self):
        return "D" in self.flags

    @property
    def minimised(self):
        return "I" in self.flags

    def point(self, dx, dy):
        return self.x + dx, self.y + dy

    @property
    def area(self):
        """The window's rectangle on the screen: (left, top, width, height)."""
        return self.x, self.y, self.width, self.height


WINDOW_LINE = re.compile(r'^window (\S+) "(.*)" (-?\d+) (-?\d+) (\d+) (\d+) (\S+)$')
CHILD_LINE = re.compile(r'^  child (\S+) "(.*)"$')


def parse_window_list(listing):
    windows = []
    for line in listing.splitlines():
        top = WINDOW_LINE.match(line)
        child = CHILD_LINE.match(line)
        if top:
            cls, text, x, y, w, h, flags = top.groups()
            windows.append(Window(cls, text, int(x), int(y), int(w), int(h), flags))
        elif child and windows:
            windows[-1].children.append(child.groups())
    return windows


@dataclass
class ScreenPixels:
    """What a screenshot holds, pixel by pixel, as the screen showed it: `at` takes screen
    points and gives (red, green, blue)."""
    path: Path
    left: int
    top: int
    width: int
    height: int
    rgb: bytes

    def at(self, x, y):
        column, row = x - self.left, y - self.top
        if not (0 <= column < self.width and 0 <= row < self.height):
            raise AssertionError(f"the point {x},{y} lies outside {self.path}")
        i = 3 * (row * self.width + column)
        return tuple(self.rgb[i:i + 3])

    def colours(self):
        """Every colour the picture holds."""
        return {tuple(self.rgb[i:i + 3]) for i in range(0, len(self.rgb), 3)}


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM with 8-bit samples."""
    fields, at = [], 0
    while len(fields) < 4:  # magic, width, height, largest sample; then one blank
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"not an 8-bit PPM: {b' '.join(fields)!r}")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + 3 * width * height]


class Config:
    """Paths of the programs and folders, written by tests/e2e/CMakeLists.txt."""

    def __init__(self, path):
        self.values = json.loads(Path(path).read_text())

    def __getattr__(self, name):
        try:
            return self.values[name]
        except KeyError:
            raise AttributeError(name) from None


class Desktop:
    """One run of the program on the current X display, with its folder and screenshots."""

    def __init__(self, config, name, folder=None, shots=None):
        """Files go to `folder` and screenshots to `shots` (both emptied first), by
        default the configured places for the test `name`."""
        self.config = config
        self.name = name
        self.folder = Path(folder or Path(config.work) / name)
        self.shots = Path(shots or Path(config.screenshots) / name)
        for folder in (self.folder, self.shots):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir(parents=True)
        self.shot_count = 0
        self.gui = None
        self.sources = []
        self.env = dict(os.environ)

    # ---- the staged programs -------------------------------------------------------------

    def stage(self, spy=False):
        """The folder the program starts from, the converter beside it. With spy, the
        converter is converter_spy.exe (which records each start and then runs the real
        one, velmora-real.exe)."""
        programs = self.folder / "programs"
        programs.mkdir()
        shutil.copy(self.config.gui, programs / "velmora_gui.exe")
        if spy:
            shutil.copy(self.config.converter_spy, programs / "velmora.exe")
            shutil.copy(self.config.converter, programs / "velmora-real.exe")
        else:
            shutil.copy(self.config.converter, programs / "velmora.exe")
        return programs

    def launch(self, programs):
        """Starts velmora_gui.exe from `programs` and returns at once."""
        self.gui = subprocess.Popen([self.config.wine_run, "velmora_gui.exe"], cwd=programs,
                                    env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)

    def start(self, programs):
        """Starts velmora_gui.exe from `programs` and waits for its window to take drops."""
        self.launch(programs)
        return self.wait_for(lambda: self.main_window(accepting=True),
                             "the main window, accepting dropped files")

    def stop(self):
        for source in self.sources:
            source.kill()
            source.wait()
            source.stdout.close()
        self.sources = []
        if self.gui and self.gui.poll() is None:
            self.wintool("close", "Form1")
            try:
                self.gui.wait(timeout=WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.gui.kill()
                self.gui.wait()

    def ended(self):
        return self.gui.poll() is not None

    # ---- reading windows -----------------------------------------------------------------

    def wintool(self, *args):
        return self.run_windows_program(self.config.wintool, *args)

    def run_windows_program(self, program, *args):
        """Runs a helper .exe; gives (exit code, what it printed). Its output goes through a
        file, not a pipe: a Wine server that this call happens to start inherits the pipe
        and would hold it open long after the program has ended."""
        with tempfile.TemporaryFile() as out:
            code = subprocess.run([self.config.wine_run, program, *args],
                                  env=self.env, stdout=out, stderr=subprocess.DEVNULL,
                                  timeout=WAIT_SECONDS).returncode
            out.seek(0)
            return code, out.read().decode(errors="replace")

    def drive_root(self, drive):
        """The Linux folder that a drive of the Wine prefix ("C:") stands for."""
        code, printed = self.run_windows_program("winepath", "-u", drive + "\\")
        if code != 0 or not printed.strip():
            raise AssertionError(f"winepath does not know the drive {drive}")
        return Path(printed.strip()).resolve()

    def windows(self):
        return parse_window_list(self.wintool("list")[1])

    def find(self, cls=None, text=None):
        return [w for w in self.windows()
                if (cls is None or w.cls == cls) and (text is None or w.text == text)]

    def main_window(self, accepting=False):
        found = [w for w in self.find("TForm1") if not accepting or "A" in w.flags]
        return found[0] if found else None

    def dialog(self, caption):
        """A visible dialog box (class #32770) captioned `caption`, or None."""
        found = [w for w in self.find("#32770", caption) if "V" in w.flags]
        return found[0] if found else None

    def console_window(self):
        """The converter's console window, or None once it has closed."""
        found = [w for w in self.find(CONSOLE_CLASS) if "V" in w.flags]
        return found[0] if found else None

    def console_text(self, program="velmora.exe"):
        """What the console of the running `program` shows, read from its screen buffer;
        None while no such program runs."""
        code, text = self.wintool("console", program)
        return text if code == 0 else None

    @staticmethod
    def processes_of(program):
        """The Linux processes in which Wine runs the Windows program `program` (Wine names
        each after the program)."""
        found = []
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and (entry / "comm").read_text().strip() == program:
                    found.append(int(entry.name))
            except OSError:
                pass  # ended while we looked
        return found

    @contextlib.contextmanager
    def held_once(self, probe, what, program="velmora.exe", timeout=WAIT_SECONDS):
        """Lets `program` run in short steps, stopped between them, until probe() gives
        something true while it is stopped; the block gets that with the program still
        stopped, which goes on when the block ends, on every path. A test can so look at
        and act on a state that a fast machine would pass through before one look at the
        windows has ended. Events sent to the program meanwhile wait for it."""
        deadline = time.monotonic() + timeout
        while True:
            pids = self.processes_of(program)
            for pid in pids:
                os.kill(pid, signal.SIGSTOP)
            try:
                found = pids and probe()
                if found:
                    yield found
                    return
            finally:
                for pid in pids:
                    with contextlib.suppress(ProcessLookupError):
                        os.kill(pid, signal.SIGCONT)
            if time.monotonic() > deadline:
                self.fail_waiting(what, timeout)
            time.sleep(HELD_STEP)

    def wait_for(self, probe, what, timeout=WAIT_SECONDS):
        """Polls probe() until it gives something true and returns that; a timeout fails
        the test with a screenshot and the windows that were there."""
        deadline = time.monotonic() + timeout
        while True:
            found = probe()
            if found:
                return found
            if time.monotonic() > deadline:
                self.fail_waiting(what, timeout)
            time.sleep(0.2)

    def fail_waiting(self, what, timeout):
        shot = self.screenshot("timeout")
        listing = self.wintool("list")[1]
        raise AssertionError(f"waited {timeout} s for {what}; screenshot {shot}; "
                             f"windows:\n{listing}")

    def wait_for_dialog(self, caption, timeout=WAIT_SECONDS):
        return self.wait_for(lambda: self.dialog(caption), f'the box "{caption}"', timeout)

    def wait_until_idle(self):
        """Waits until no dialog is open and the main window takes input again: the
        drop's handler has returned (a box it showed would keep the window disabled)."""
        def idle():
            shown = self.windows()
            boxes = [w for w in shown if w.cls == "#32770"]
            main = [w for w in shown if w.cls == "TForm1"]
            return not boxes and main and not main[0].disabled and not main[0].minimised
        self.wait_for(idle, "the main window idle, no dialog open")
        # The handler may still be finishing (deleting a file) after its last box closed:
        # a message through the main window's thread comes back only once it has.
        # Only a window that is there and does not answer is a fault; a run that found no
        # window, or that Wine did not start, is tried again (seen once in many runs).
        for _ in range(3):
            code = self.run_windows_program(self.config.gui_sync, "TForm1")[0]
            if code in (0, 3):
                break
            time.sleep(1)
        if code != 0:
            raise AssertionError(f"the main window did not answer (gui_sync exit {code})")
        return self.wait_for(idle, "the main window idle after its thread answered")

    # ---- acting as the user --------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                       timeout=WAIT_SECONDS)

    def move_in_steps(self, start, end, steps):
        """Moves the mouse from `start` (where it is) to `end` in even steps."""
        for i in range(1, steps + 1):
            self.xdotool("mousemove", start[0] + (end[0] - start[0]) * i // steps,
                         start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(HAND_PACE)

    def drag(self, point, by, steps=5):
        """Presses the left button at screen point `point`, moves the mouse by `by`
        (dx, dy) as a hand would and lets go there."""
        self.xdotool("mousemove", *point)
        self.xdotool("mousedown", 1)
        self.move_in_steps(point, (point[0] + by[0], point[1] + by[1]), steps)
        self.xdotool("mouseup", 1)

    def drag_files(self, paths, target):
        """Drags `paths` from a drag source window outside the program and drops them at
        screen point `target`, moving the mouse in steps as a hand would."""
        left, top, size = 10, 10, 120
        source = subprocess.Popen([DEBIAN_PYTHON, str(HERE / "drag_source.py"), str(left),
                                   str(top), *(str(Path(p).resolve()) for p in paths)],
                                  env=self.env, stdout=subprocess.PIPE, text=True)
        self.sources.append(source)
        ready, _, _ = select.select([source.stdout], [], [], WAIT_SECONDS)
        if not ready or source.stdout.readline().strip() != "ready":
            raise AssertionError("the drag source did not start")
        start = (left + size // 2, top + size // 2)
        self.xdotool("mousemove", *start)
        self.xdotool("mousedown", 1)
        self.move_in_steps(start, target, 12)
        # A few small moves over the target: the drop target answers the position first.
        for wiggle in (1, 0, 1, 0):
            self.xdotool("mousemove", target[0] + wiggle, target[1])
            time.sleep(HAND_PACE * 3)
        self.screenshot("drag-over-window")
        self.xdotool("mouseup", 1)

    def wait_for_drag_end(self):
        """Waits until the last drag of drag_files is over: the window under the mouse has
        taken the drop (Wine has handed it to the program's queue) or refused it."""
        source = self.sources[-1]
        ready, _, _ = select.select([source.stdout], [], [], WAIT_SECONDS)
        if not ready or source.stdout.readline().strip() != "ended":
            self.fail_waiting("the end of the drag", WAIT_SECONDS)

    def drop_on_main_window(self, paths):
        main = self.main_window(accepting=True)
        # On the black panel, away from the labels and the image buttons.
        self.drag_files(paths, main.point(60, 40))

    def type_text(self, text):
        self.xdotool("type", "--delay", 15, text)

    def key(self, *names):
        self.xdotool("key", *names)

    def press(self, caption, button):
        if self.wintool("press", caption, button)[0] != 0:
            raise AssertionError(f'no button "{button}" in the window "{caption}"')

    def answer_save_dialog(self, path):
        """Types `path` into the save dialog's name field (focused when it opens) and
        confirms it with Enter."""
        dialog = self.wait_for_dialog(SAVE_TITLE)
        self.type_text(windows_path(path) if Path(path).is_absolute() else str(path))
        self.screenshot("name-typed")
        self.key("Return")
        return dialog

    def click(self, point):
        self.xdotool("mousemove", *point)
        self.xdotool("click", 1)

    def right_click(self, point):
        self.xdotool("mousemove", *point)
        self.xdotool("click", 3)

    def snapshot(self, name, *windows, margin=8):
        """A small picture of just `windows` (their joint rectangle and a margin), for the
        README: build/<preset>/e2e-screenshots/readme/NAME.png, which
        scripts/readme-screenshots copies into docs/screenshots/."""
        left = max(0, min(w.x for w in windows) - margin)
        top = max(0, min(w.y for w in windows) - margin)
        right = max(w.x + w.width for w in windows) + margin
        bottom = max(w.y + w.height for w in windows) + margin
        folder = Path(self.config.screenshots) / "readme"
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / f"{name}.png"
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(path)],
                       env=self.env, timeout=WAIT_SECONDS, check=False)
        return path

    def screenshot(self, step, area=None):
        """The screen now, or only its rectangle `area` (left, top, width, height)."""
        self.shot_count += 1
        path = self.shots / f"{self.shot_count:02d}-{step}.png"
        crop = ["-crop", "{2}x{3}+{0}+{1}".format(*area), "+repage"] if area else []
        subprocess.run(["import", "-window", "root", *crop, str(path)], env=self.env,
                       timeout=WAIT_SECONDS, check=False)
        return path

    def screen_pixels(self, step, area=None):
        """A screenshot as screenshot() keeps it, read back pixel by pixel."""
        path = self.screenshot(step, area)
        if not path.exists():
            raise AssertionError(f"no screenshot taken for {step}")
        ppm = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], check=True,
                             capture_output=True, timeout=WAIT_SECONDS).stdout
        width, height, rgb = read_ppm(ppm)
        left, top = area[:2] if area else (0, 0)
        return ScreenPixels(path, left, top, width, height, rgb)

    def paint_desktop(self, colour):
        """Paints the desktop (the root window, which shows wherever no window is) one
        colour ("#4a6f96"). It stays so as long as the display does not reset, which
        scripts/xvfb-start sees to."""
        subprocess.run(["xsetroot", "-solid", colour], env=self.env, check=True,
                       timeout=WAIT_SECONDS)


def converter_records(programs):
    """The lines converter_spy wrote to calls.log (UTF-8), or none."""
    log = Path(programs) / "calls.log"
    if not log.exists():
        return []
    return log.read_text(encoding="utf-8", errors="replace").splitlines()


def converter_calls(programs):
    """The starts that converter_spy recorded: one list of (as received, long form) each."""
    calls = []
    for line in converter_records(programs):
        if line == "call":
            calls.append([])
        elif line.startswith("arg\t"):
            _, received, long_form = line.split("\t", 2)
            calls[-1].append((received, long_form))
    return calls


def converter_lines(programs):
    """The whole command line the converter received, one a start."""
    return [line.split("\t", 1)[1] for line in converter_records(programs)
            if line.startswith("line\t")]

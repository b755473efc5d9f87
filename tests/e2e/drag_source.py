#!/usr/bin/python3
"""A drag source outside the program under test, as a file manager would offer files.

    drag_source.py X Y FILE...

Shows a small undecorated window at X, Y whose whole surface is a drag source for FILE...
as a text/uri-list (file:// addresses), the form every X file manager drops. Prints
"ready" once the window is mapped, so the driver knows where to press, and "ended" each
time a drag is over (the target has answered the drop, or refused it), and stays until
killed. The mouse is moved by the driver (xdotool), as a person would move it.
"""
import sys
import urllib.parse
import urllib.request

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

SIZE = 120


def file_uri(path):
    return "file://" + urllib.parse.quote(path, safe="/")


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    uris = [file_uri(p) for p in sys.argv[3:]]

    window = Gtk.Window(type=Gtk.WindowType.TOPLEVEL, title="drag source")
    window.set_decorated(False)
    window.set_default_size(SIZE, SIZE)
    window.move(x, y)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="\n".join(p.rsplit("/", 1)[-1] for p in sys.argv[3:])))
    window.add(box)

    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()

    def on_data_get(_widget, _context, data, _info, _time):
        data.set_uris(uris)

    box.connect("drag-data-get", on_data_get)
    box.connect("drag-end", lambda *_: print("ended", flush=True))
    window.connect("destroy", Gtk.main_quit)

    def announce(*_):
        print("ready", flush=True)
        return False

    window.connect("map-event", lambda *_: GLib.idle_add(announce))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Prints, one a line, the title of problab's window called TITLE and the names and texts of
what it shows, read through AT-SPI as a screen reader reads them; exits 1 when no such window
appears within 30 s. The Linux twin of box_text.cpp: a message box's text read back.

dialog_text.py TITLE
"""
import sys
import time

import pyatspi


def showing(node):
    if not node.getState().contains(pyatspi.STATE_SHOWING):
        return
    yield node
    for child in node:
        if child is not None:
            yield from showing(child)


def window(title):
    # The program registers with the accessibility bus a little after its window appears.
    deadline = time.time() + 30
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != "problab":
                continue
            for frame in app:
                if frame is not None and frame.name == title:
                    return frame
        time.sleep(0.2)
    sys.exit(f"no window of problab's called {title!r} on the accessibility bus")


def main():
    for node in showing(window(sys.argv[1])):
        if node.name:
            print(node.name)
        if "Text" in pyatspi.listInterfaces(node):
            text = node.queryText().getText(0, -1)
            if text and text != node.name:
                print(text)


if __name__ == "__main__":
    main()

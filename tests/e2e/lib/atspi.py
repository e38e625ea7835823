#!/usr/bin/python3
"""Reads problab's windows as a screen reader does, through AT-SPI.

atspi.py dump           one line per object on show in the main window, tab-separated:
                        role, name, description, "focusable" or "-", the labelling object's
                        name, and a text field's contents
atspi.py press NAME     does the default action of the push button called NAME
atspi.py focused        the role and name, tab-separated, of the control that has the keyboard
                        focus in the program's active window; nothing while none is active
"""
import sys
import time

import pyatspi

TITLE = "Опыты по теории вероятности"


def frames():
    # The program registers with the accessibility bus a little after its window appears.
    deadline = time.time() + 30
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "problab":
                found = [frame for frame in app if frame is not None]
                if found:
                    return found
        time.sleep(0.2)
    sys.exit("problab's windows are not on the accessibility bus")


def window(title):
    deadline = time.time() + 30
    while time.time() < deadline:
        for frame in frames():
            if frame.name == title:
                return frame
        time.sleep(0.2)
    sys.exit(f"no window of problab's called {title!r} on the accessibility bus")


def main_window():
    return window(TITLE)


def showing(node):
    state = node.getState()
    if not state.contains(pyatspi.STATE_SHOWING):
        return
    yield node
    for child in node:
        if child is not None:
            yield from showing(child)


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return ""


def flat(text):
    return text.replace("\n", "\\n")


def contents(node):
    if node.getRole() != pyatspi.ROLE_TEXT:
        return ""
    return node.queryText().getText(0, -1)


def dump():
    for node in showing(main_window()):
        focusable = "focusable" if node.getState().contains(pyatspi.STATE_FOCUSABLE) else "-"
        print("\t".join([node.getRoleName(), flat(node.name), flat(node.description), focusable,
                         flat(labelled_by(node)), flat(contents(node))]))


def press(name):
    for node in showing(main_window()):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            node.queryAction().doAction(0)
            return
    sys.exit(f"no push button called {name!r}")


def focused():
    for frame in frames():
        if not frame.getState().contains(pyatspi.STATE_ACTIVE):
            continue
        for node in showing(frame):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                print(f"{node.getRoleName()}\t{flat(node.name)}")
                return


if __name__ == "__main__":
    {"dump": dump, "press": lambda: press(sys.argv[2]), "focused": focused}[sys.argv[1]]()

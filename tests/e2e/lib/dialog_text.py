#!/usr/bin/python3
"""Prints, one a line, the title of problab's window called TITLE and the names and texts of
what it shows, read through AT-SPI as a screen reader reads them; exits 1 when no such window
appears within 30 s. The Linux twin of box_text.cpp: a message box's text read back.

dialog_text.py TITLE
"""
import sys

import pyatspi

from atspi import showing, window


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

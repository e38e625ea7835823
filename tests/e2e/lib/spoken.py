#!/usr/bin/python3
"""spoken.py LOG: what speech-dispatcher handed to espeak-ng, one utterance a line.

LOG is the espeak-ng output module's debug log, which notes every text the module is asked to
speak as "Requested data: |<speak>...</speak>| N M" (the text may span lines). The SSML marks
that Orca puts between words are dropped and the white space is joined.
"""
import html
import re
import sys

REQUEST = re.compile(r"Requested data: \|(.*?)\| -?\d+ -?\d+(?=\n|$)", re.S)

with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    for request in REQUEST.finditer(log.read()):
        text = html.unescape(re.sub(r"<[^>]*>", "", request.group(1)))
        print(" ".join(text.split()))

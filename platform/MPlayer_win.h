// The media player's Windows side: what it needs of Media Foundation beyond what Qt does.
#pragma once

class QIODevice;
class QMediaPlayer;
class QObject;
class QString;

// Makes sure that Qt's media layer can start on this PC, before the first player is made:
// without Media Foundation (Windows N and KN editions without the Media Feature Pack) or with
// a Qt media plugin that does not load, Qt ends the program without a word, as a window
// program has no console for its message. Throws EMCIDeviceError naming what is missing and
// what to install; a failure that only Qt can see still ends in the start-up failure box, with
// exit code 1. Checks once.
void RequireMediaLayer();

// Hands the file to the player as a stream of its bytes in memory, read on the thread of
// `reader` and never on the window's thread, which may be busy with a count. Returns the
// stream, which the caller deletes on the reader's thread once the player is gone, or null
// when the file cannot be read.
QIODevice* SetSourceInMemory(QMediaPlayer& player, const QString& path, QObject* reader);

// The media player's Windows side: what it needs of Media Foundation beyond what Qt does.
#pragma once

class QIODevice;
class QMediaPlayer;
class QObject;
class QString;

// Hands the file to the player as a stream of its bytes in memory, read on the thread of
// `reader` and never on the window's thread, which may be busy with a count. Returns the
// stream, which the caller deletes on the reader's thread once the player is gone, or null
// when the file cannot be read.
QIODevice* SetSourceInMemory(QMediaPlayer& player, const QString& path, QObject* reader);

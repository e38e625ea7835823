#include "platform/MPlayer_win.h"

#include <QBuffer>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

QIODevice* SetSourceInMemory(QMediaPlayer& player, const QString& path, QObject* reader) {
    // Media Foundation is handed the video as a stream that Qt reads: Wine's handler of file://
    // addresses gets "/Z:/..." and cannot open it, and Windows plays a stream just as well. The
    // stream is the file read into memory (the videos are small): Windows removes or replaces
    // no file that is open, and the file stays free for that while the program runs, as on Linux.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    auto* source = new QBuffer;
    source->setData(file.readAll());
    source->open(QIODevice::ReadOnly);
    // Qt's Media Foundation stream does every read of a device on the device's thread
    // (mfstream.cpp); on the window's thread the video would stall whenever a run counts.
    source->moveToThread(reader->thread());
    player.setSourceDevice(source, QUrl::fromLocalFile(path));
    return source;
}

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibrary>
#include <QLoggingCategory>
#include <QThreadPool>

#include "platform/SystemSetup.h"

namespace {

// Qt's FFmpeg media backend, in the first of Qt's plugin folders that has it; empty if none has.
QString FfmpegBackend() {
    for (const QString& path : QCoreApplication::libraryPaths())
        if (const QString file = QDir(path).filePath("multimedia/libffmpegmediaplugin.so"); QFileInfo::exists(file))
            return file;
    return {};
}

}  // namespace

// The videos play through Qt's FFmpeg backend wherever Qt has it: Qt 6.4 would take its
// GStreamer backend first, which deadlocks now and then in an open, and later Qt releases have
// only FFmpeg. A Qt without it picks what it has, and a user's own choice stays.
// The videos are small and software-decoded, so Qt's FFmpeg backend (Qt 6.5 and later) is not
// to probe every kind of decoding hardware as it starts, mapping the graphics drivers for
// nothing: an empty list is none, and a user's own list stays.
// Qt 6.4's FFmpeg backend writes its own debugging notes with qDebug at every open, and later
// releases their information notes (FFmpeg's version, the decoding hardware there is and the
// hardware decoder that was not found) at every start: they are off, unless QT_LOGGING_RULES
// turns them on. Warnings stay.
void ChooseMediaBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND") && !FfmpegBackend().isEmpty())
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    for (const char* hardware : {"QT_FFMPEG_DECODING_HW_DEVICE_TYPES", "QT_FFMPEG_ENCODING_HW_DEVICE_TYPES"})
        if (!qEnvironmentVariableIsSet(hardware)) qputenv(hardware, "");
    QLoggingCategory::setFilterRules("default.debug=false\nqt.multimedia.*.info=false");
}

// The FFmpeg backend brings some eighty libraries along (FFmpeg's, and theirs), 20 ms and more
// to load: it loads on a pool thread while the GUI thread makes the windows, and Qt's own
// load of it for the first player finds it in memory. Where Qt is to load another backend,
// nothing is done; a backend that does not load here is left to fail where Qt loads it, which
// says why.
void PreloadMediaBackend() {
    if (qEnvironmentVariable("QT_MEDIA_BACKEND") != "ffmpeg") return;
    const QString plugin = FfmpegBackend();
    if (!plugin.isEmpty()) QThreadPool::globalInstance()->start([plugin] { QLibrary(plugin).load(); });
}

// Debian's fonts-wine puts a Tahoma that matches the designed metrics outside fontconfig's
// folders; without it the windows fall back to the system's sans font.
// Only the regular face: the bold one of fonts-wine draws its Cyrillic letters thin and with
// wrong advances, which split the banner's words. A bold label draws the regular face thickened
// (TLabel), with Tahoma's shapes and spacing.
void RegisterTahoma() {
    const char* file = "/usr/share/wine/fonts/tahoma.ttf";
    if (QFileInfo::exists(file)) QFontDatabase::addApplicationFont(file);
}

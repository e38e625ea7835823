#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLoggingCategory>

#include "platform/SystemSetup.h"

namespace {

// Whether Qt has its FFmpeg media backend in any of its plugin folders.
bool HasFfmpegBackend() {
    for (const QString& path : QCoreApplication::libraryPaths())
        if (QFileInfo::exists(QDir(path).filePath("multimedia/libffmpegmediaplugin.so"))) return true;
    return false;
}

}  // namespace

// The videos play through Qt's FFmpeg backend wherever Qt has it: Qt 6.4 would take its
// GStreamer backend first, which deadlocks now and then in an open, and later Qt releases have
// only FFmpeg. A Qt without it picks what it has, and a user's own choice stays.
// The videos are small and software-decoded, so Qt's FFmpeg backend (Qt 6.5 and later) is not
// to probe every kind of decoding hardware as it starts, mapping the graphics drivers for
// nothing: an empty list is none, and a user's own list stays.
// Qt 6.4's FFmpeg backend writes its own debugging notes with qDebug at every open; they are
// off, unless QT_LOGGING_RULES turns them on.
void ChooseMediaBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND") && HasFfmpegBackend()) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    for (const char* hardware : {"QT_FFMPEG_DECODING_HW_DEVICE_TYPES", "QT_FFMPEG_ENCODING_HW_DEVICE_TYPES"})
        if (!qEnvironmentVariableIsSet(hardware)) qputenv(hardware, "");
    QLoggingCategory::setFilterRules("default.debug=false");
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

#include <QByteArray>

#include "platform/SystemSetup.h"

// The program carries one media backend, Qt's FFmpeg backend with the FFmpeg beside it; a Qt
// that has others too (a build tree's) plays through the same one. A user's own choice stays.
void ChooseMediaBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

// Qt's FFmpeg backend loads when the first player is made; nothing to start early here.
void PreloadMediaBackend() {}

// Windows has Tahoma.
void RegisterTahoma() {}

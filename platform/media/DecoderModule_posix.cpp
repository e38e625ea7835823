// The decoder's module on Linux: problab-decoder.so, in the program's library folder
// (PROBLAB_DECODER_DIR from the program's folder: the same in the build tree and installed).
#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/media/DecoderLibrary.h"

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

DecoderModule LoadDecoderModule(const QString& programFolder) {
    const QString path = QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(PROBLAB_DECODER_DIR "/problab-decoder.so")));
    if (!QFileInfo::exists(path))
        return {nullptr, Utf8("Не найден модуль видео %1: переустановите программу").arg(path).toStdString()};
    // Lazily bound: most of what FFmpeg's libraries import is never called here.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    const char* error = module == nullptr ? dlerror() : nullptr;
    auto make = module != nullptr ? reinterpret_cast<MakeDecoderFunction>(dlsym(module, kMakeDecoderSymbol)) : nullptr;
    if (make != nullptr) return {make, {}};
    if (error == nullptr) error = dlerror();
    return {nullptr,
            Utf8("Не загружается модуль видео %1 (%2). Библиотеки FFmpeg, через которые программа "
                 "показывает видео, приносят пакеты %3: установите или переустановите их")
                .arg(path, QString::fromLocal8Bit(error != nullptr ? error : "?"), Utf8(PROBLAB_FFMPEG_PACKAGES))
                .toStdString()};
}

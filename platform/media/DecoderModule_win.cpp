// The decoder's module on Windows: problab-decoder.dll beside problab.exe, with FFmpeg's DLLs
// (PROBLAB_FFMPEG_DLLS) beside it; for a test in the build tree, in the folder above its own
// (PROBLAB_DECODER_DIR).
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "platform/media/DecoderLibrary.h"

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Windows allocates the text, so the call gets the pointer's own address and LocalFree must
// release it. If there is no text, the pointer stays null and the bare error number is returned.
// Trimming drops the line break that system messages end with.
QString SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString message = text != nullptr ? QString::fromWCharArray(text).trimmed() : QString::number(error);
    LocalFree(text);
    return message;
}

}  // namespace

DecoderModule LoadDecoderModule(const QString& programFolder) {
    QString path;
    // The program's own folder wins. If neither folder has the file, path keeps the second
    // candidate, and the check after the loop refuses it.
    for (const char* folder : {".", PROBLAB_DECODER_DIR}) {
        path = QDir::cleanPath(QDir(programFolder).filePath(QString::fromUtf8(folder) + "/problab-decoder.dll"));
        if (QFileInfo::exists(path)) break;
    }
    const QString reinstall = Utf8(
                                  "переустановите программу: рядом с problab.exe должны лежать problab-decoder.dll и "
                                  "библиотеки FFmpeg %1")
                                  .arg(Utf8(PROBLAB_FFMPEG_DLLS));
    if (!QFileInfo::exists(path))
        return {nullptr, Utf8("Не найден модуль видео problab-decoder.dll в папке %1: %2")
                             .arg(QDir::toNativeSeparators(programFolder), reinstall)
                             .toStdString()};
    // Its FFmpeg DLLs are looked for in its own folder first.
    HMODULE module = LoadLibraryExW(QDir::toNativeSeparators(path).toStdWString().c_str(), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    // A failed load's code is saved before the file checks below, whose own system calls may
    // replace the thread's last error.
    const DWORD error = module == nullptr ? GetLastError() : 0;
    auto make = module != nullptr ? reinterpret_cast<MakeDecoderFunction>(
                                        reinterpret_cast<void*>(GetProcAddress(module, kMakeDecoderSymbol)))
                                  : nullptr;
    // The module stays loaded, since the factory's address points into it.
    if (make != nullptr) return {make, {}};
    // Windows does not say which dependency was absent when a load fails, so the expected DLLs, a
    // list split at spaces, are looked for beside the module and the absent ones named.
    QStringList missing;
    for (const QString& dll : Utf8(PROBLAB_FFMPEG_DLLS).split(' ', Qt::SkipEmptyParts))
        if (!QFileInfo::exists(QFileInfo(path).dir().filePath(dll))) missing << dll;
    // One arg call fills all four places at once, so a "%1" inside the path or the system's
    // message is not taken for a placeholder.
    return {nullptr,
            Utf8("Не загружается модуль видео %1 (%2%3): %4")
                .arg(QDir::toNativeSeparators(path), SystemMessage(module == nullptr ? error : GetLastError()),
                     missing.isEmpty() ? QString() : Utf8("; нет файлов %1").arg(missing.join(", ")), reinstall)
                .toStdString()};
}

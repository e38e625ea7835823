// The media player's Windows side: what it needs of Media Foundation beyond what Qt does.
#include <QBuffer>
#include <QFile>
#include <QMediaPlayer>
#include <QStringList>
#include <QUrl>
#include <QVideoSink>

#include "platform/Forms.h"
#include "platform/media/MediaSource.h"
#include "platform/media/PlayerWait.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mfapi.h>

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// What a lab's admin does about it.
const char kInstallMediaFeaturePack[] =
    "В выпусках Windows N и KN её приносит «Media Feature Pack»: установите его в «Параметры» → «Приложения» → "
    "«Дополнительные компоненты» (в Windows 10 до версии 1909 — с сайта Microsoft)";

// The parts of Media Foundation that Qt's Windows media plugin is linked with; Windows N and
// KN editions have none of them until the Media Feature Pack is installed.
constexpr const wchar_t* kMediaFoundation[] = {L"mfplat.dll", L"mf.dll", L"mfreadwrite.dll", L"evr.dll"};

template <class Function>
Function* Lookup(HMODULE module, const char* name) {
    // Through void (*)(), which turns into any function type without a word from the compiler.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Media Foundation is loaded from the system folder only and never linked: the program must
// start without it to say that it is missing.
void RequireMediaFoundation() {
    HMODULE mfplat = nullptr;
    for (const wchar_t* name : kMediaFoundation) {
        HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) {
            throw EMCIDeviceError(
                (Utf8("Нет Media Foundation, без которой Windows не воспроизводит видео: не найдена библиотека %1. ")
                     .arg(QString::fromWCharArray(name)) +
                 Utf8(kInstallMediaFeaturePack))
                    .toStdString());
        }
        if (mfplat == nullptr) mfplat = module;
    }
    const auto startup = Lookup<decltype(MFStartup)>(mfplat, "MFStartup");
    const auto shutdown = Lookup<decltype(MFShutdown)>(mfplat, "MFShutdown");
    const HRESULT started = startup != nullptr && shutdown != nullptr ? startup(MF_VERSION, MFSTARTUP_FULL) : E_NOTIMPL;
    if (FAILED(started)) {
        throw EMCIDeviceError(
            (Utf8("Media Foundation, без которой Windows не воспроизводит видео, не запускается (ошибка %1). ")
                 .arg(QString::number(static_cast<quint32>(started), 16).toUpper().rightJustified(8, '0')) +
             Utf8(kInstallMediaFeaturePack))
                .toStdString());
    }
    shutdown();  // Qt starts it for itself
}

// Qt ends the program (qFatal) when no media backend loads. While Qt sets its media layer up,
// that end is turned into the program's start-up failure, with what Qt said before it.
QtMessageHandler previousHandler = nullptr;
QStringList* saidDuringStart = nullptr;

void WatchMediaLayerStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (saidDuringStart != nullptr) saidDuringStart->append(text);
        previousHandler(type, context, text);
        return;
    }
    QStringList said = saidDuringStart != nullptr ? *saidDuringStart : QStringList();
    said.append(text);
    const EMCIDeviceError failure(Utf8("Не запускается Qt Multimedia, через которую программа воспроизводит видео "
                                       "(%1). Переустановите программу: рядом с problab.exe должен лежать "
                                       "multimedia\\windowsmediaplugin.dll")
                                      .arg(said.join("; "))
                                      .toStdString());
    if (Application != nullptr) Application->ShowStartupFailure(failure);
    // At once, as Qt would have ended it: an orderly exit from inside Qt's set-up waits for
    // locks that Qt still holds.
    TerminateProcess(GetCurrentProcess(), 1);
}

// Hands the file to the player as a stream of its bytes in memory, read on the thread of
// `reader` and never on the window's thread, which may be busy with a count. Returns the
// stream, which is deleted on the reader's thread once the player is gone, or null when the
// file cannot be read.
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

}  // namespace

// Makes sure that Qt's media layer can start on this PC, before the first player is made:
// without Media Foundation (Windows N and KN editions without the Media Feature Pack) or with
// a Qt media plugin that does not load, Qt ends the program without a word, as a window
// program has no console for its message. Throws EMCIDeviceError naming what is missing and
// what to install; a failure that only Qt can see still ends in the start-up failure box, with
// exit code 1. Checks once.
void MediaSource::RequireMediaLayer() {
    static bool ready = false;
    if (ready) return;
    RequireMediaFoundation();
    QStringList said;
    saidDuringStart = &said;
    previousHandler = qInstallMessageHandler(WatchMediaLayerStart);
    { QVideoSink first; }  // the first media object loads Qt's media backend
    qInstallMessageHandler(previousHandler);
    saidDuringStart = nullptr;
    ready = true;
}

struct MediaSource::Held {
    QIODevice* source = nullptr;  // read on the reader's thread, and destroyed there
    QByteArray bytes;  // what the source plays, shared with it
    QObject* reader = nullptr;
};

MediaSource::MediaSource() : held_(std::make_unique<Held>()) {}

MediaSource::~MediaSource() {
    if (held_->source != nullptr) QMetaObject::invokeMethod(held_->reader, [source = held_->source] { delete source; });
}

bool MediaSource::Attach(QMediaPlayer& player, const QString& path, QObject* reader) {
    held_->reader = reader;
    held_->source = SetSourceInMemory(player, path, reader);
    if (held_->source == nullptr) return false;
    held_->bytes = static_cast<QBuffer*>(held_->source)->data();
    return true;
}

bool MediaSource::Unchanged(const QString& path) const {
    // The device plays its own copy of the file's bytes: the file is unchanged while it
    // holds the same bytes.
    QFile now(path);
    return now.size() == held_->bytes.size() && now.open(QIODevice::ReadOnly) && now.readAll() == held_->bytes;
}

void MediaSource::PrepareRestart() {}

bool MediaSource::StopAtBeginning(QMediaPlayer& player, int deadlineMs, const std::function<bool()>& failed) {
    // Qt 6.4's Media Foundation session carries out one command at a time and keeps only the
    // newest of those that wait for it: a stop that waits for a start still under way is
    // replaced by the play that follows it, and the video plays on where it was. So the stop
    // is seen through before anything else is asked of the session; stopped, it is at the
    // beginning.
    if (player.playbackState() != QMediaPlayer::StoppedState) {
        bool stopped = false;
        PlayerWait wait(player, deadlineMs, [&] {
            const auto status = player.mediaStatus();
            stopped = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::EndOfMedia;
            return stopped || failed();
        });
        player.stop();
        wait.Run();
        if (!stopped) return false;
    }
    return true;
}

void MediaSource::Silence() {}

bool MediaSource::StopsAside() const { return false; }

void MediaSource::StopAside() {}

#include "platform/media/DecoderLibrary.h"

#include <QCoreApplication>
#include <future>
#include <mutex>

#include "runtime/SysUtils.h"

namespace {

std::once_flag started;
std::shared_future<DecoderModule> module;

const std::shared_future<DecoderModule>& Loading(const QString& programFolder) {
    std::call_once(started, [&programFolder] {
        // Without threads (a browser build) it is loaded at the first use, by then at once.
        constexpr auto kPolicy = PROBLAB_VIDEO_THREAD ? std::launch::async : std::launch::deferred;
        module = std::async(kPolicy, [folder = programFolder] { return LoadDecoderModule(folder); }).share();
    });
    return module;
}

}  // namespace

void DecoderLibrary::Preload(const QString& programFolder) { Loading(programFolder); }

std::unique_ptr<VideoDecoder> DecoderLibrary::MakeDecoder() {
    // The folder counts only where nothing has loaded the module yet, and then the application
    // object is there to give it (not in the start-up's helper, which has loaded it).
    const QString folder = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath() : QString();
    const DecoderModule& loaded = Loading(folder).get();
    if (loaded.make == nullptr) throw EMCIDeviceError(loaded.failure);
    return std::unique_ptr<VideoDecoder>(loaded.make());
}

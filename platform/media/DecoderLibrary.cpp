#include "platform/media/DecoderLibrary.h"

#include <QCoreApplication>
#include <future>
#include <mutex>

#include "runtime/SysUtils.h"

namespace {

std::once_flag started;
std::shared_future<DecoderModule> module;

const std::shared_future<DecoderModule>& Loading() {
    std::call_once(started, [] {
        const QString folder = QCoreApplication::applicationDirPath();
        // Without threads (a browser build) it is loaded at the first use, by then at once.
        constexpr auto kPolicy = PROBLAB_VIDEO_THREAD ? std::launch::async : std::launch::deferred;
        module = std::async(kPolicy, [folder] { return LoadDecoderModule(folder); }).share();
    });
    return module;
}

}  // namespace

void DecoderLibrary::Preload() { Loading(); }

std::unique_ptr<VideoDecoder> DecoderLibrary::MakeDecoder() {
    const DecoderModule& loaded = Loading().get();
    if (loaded.make == nullptr) throw EMCIDeviceError(loaded.failure);
    return std::unique_ptr<VideoDecoder>(loaded.make());
}

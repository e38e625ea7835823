// The video decoder's module, problab-decoder, loaded once as the program starts. It links
// FFmpeg's libraries, and Debian's bring some 135 libraries along: loading them takes longer
// than making the windows, so they load on a thread of their own while the GUI thread makes
// the windows, and the first open waits only for what is left of the load.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "platform/media/Decoder.h"

namespace DecoderLibrary {

// Starts loading the module; later calls do nothing. On the GUI thread, with the application
// object made.
void Preload();
// A new decoder, once the module is loaded (loaded now if Preload has not been called). Throws
// EMCIDeviceError saying what is missing and how to get it when the module or a library it needs
// does not load. On any thread.
std::unique_ptr<VideoDecoder> MakeDecoder();

}  // namespace DecoderLibrary

// The system's part (DecoderModule_posix.cpp, DecoderModule_win.cpp, or DecoderModule_static.cpp
// where the decoder is linked into the program): the module's factory, found from the program's
// folder, or why it could not be loaded, in the program's words (UTF-8).
struct DecoderModule {
    MakeDecoderFunction make = nullptr;
    std::string failure;
};
DecoderModule LoadDecoderModule(const QString& programFolder);

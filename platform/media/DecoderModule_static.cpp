// The decoder linked into the program, where no module can be loaded at run time (a browser).
#include "platform/media/DecoderLibrary.h"

extern "C" VideoDecoder* ProblabMakeDecoder();

DecoderModule LoadDecoderModule(const QString&) { return {ProblabMakeDecoder, {}}; }

#include "platform/SystemSetup.h"

// Windows has one media backend, Media Foundation, and has Tahoma.
void ChooseMediaBackend() {}
void PreloadMediaBackend() {}
void RegisterTahoma() {}

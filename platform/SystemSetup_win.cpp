#include "platform/SystemSetup.h"

// Windows has Tahoma.
void RegisterTahoma() {}

// What the application object sets up that differs by system; each system's file
// (SystemSetup_posix.cpp, SystemSetup_win.cpp) says why.
#pragma once

// Once the QApplication exists: the font the windows were designed with, where the system
// lacks it.
void RegisterTahoma();

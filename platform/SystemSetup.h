// What the application object sets up that differs by system; each system's file
// (SystemSetup_posix.cpp, SystemSetup_win.cpp) says why.
#pragma once

// Before the QApplication exists: the media backend, where the system has a choice.
void ChooseMediaBackend();
// Once it exists, before the windows are made: the media backend starts loading off the GUI
// thread, where loading it takes long; the first player then finds it loaded.
void PreloadMediaBackend();
// Once it exists: the font the windows were designed with, where the system lacks it.
void RegisterTahoma();

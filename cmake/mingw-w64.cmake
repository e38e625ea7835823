# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread and
# the C++ runtime's locks work as they do on Linux). Used for the Windows Qt and for problab;
# the Windows Qt's prefix is added to CMAKE_FIND_ROOT_PATH by the caller.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PROBLAB_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${PROBLAB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PROBLAB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PROBLAB_MINGW_TRIPLE}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PROBLAB_MINGW_TRIPLE})
# Build tools (moc, uic, windres) are the host's; libraries, headers and packages the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

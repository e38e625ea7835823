# What the cross builds for another Linux processor share (included by the toolchain files of
# each, which set CMAKE_SYSTEM_PROCESSOR and PROBLAB_CROSS_TRIPLE first): Debian's cross
# compiler of that triple, and the target's libraries and headers, which Debian keeps in
# /usr/<triple>; the build's tools are the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${PROBLAB_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${PROBLAB_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

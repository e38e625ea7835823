# Cross build for arm64 with Debian's cross compiler (g++-aarch64-linux-gnu); programs built
# with it, the tests among them, run under qemu-user with the cross libraries as their root.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PROBLAB_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

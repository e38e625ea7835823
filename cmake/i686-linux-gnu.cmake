# Cross build for 32-bit x86 with Debian's cross compiler (g++-i686-linux-gnu, which stands
# beside the arm64 one, where g++-multilib would remove it). Its programs are linked statically
# and run natively: an x86-64 Linux runs 32-bit programs as they are.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PROBLAB_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

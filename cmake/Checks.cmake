# The checks a build can carry: warnings as errors, and the compiler's sanitizers. Included by
# the top CMakeLists.txt before any target, so they hold for every target of the project.
#   -DPROBLAB_WERROR=ON                      a warning stops the build
#   -DPROBLAB_SANITIZE=address,undefined     AddressSanitizer and UBSan (the dev preset)
#   -DPROBLAB_SANITIZE=thread                ThreadSanitizer (the tsan preset)
#   -DPROBLAB_TSAN_QT=<prefix>               with it, the tests run against that Qt, built
#                                            with ThreadSanitizer (scripts/qt-tsan.sh)
option(PROBLAB_WERROR "Treat compiler warnings as errors" OFF)
set(PROBLAB_SANITIZE "" CACHE STRING
    "Sanitizers to build with, as -fsanitize= takes them: address,undefined or thread; empty for none")
set(PROBLAB_TSAN_QT "" CACHE PATH
    "Under ThreadSanitizer, the prefix of a Qt built with it that the tests run against; empty for the system's")

if(PROBLAB_WERROR)
  add_compile_options(-Werror)
endif()

if(PROBLAB_SANITIZE)
  string(REPLACE "," ";" problab_sanitizers "${PROBLAB_SANITIZE}")
  foreach(sanitizer IN LISTS problab_sanitizers)
    if(NOT sanitizer MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "PROBLAB_SANITIZE: unknown sanitizer '${sanitizer}' (address, undefined, thread)")
    endif()
  endforeach()
  if("thread" IN_LIST problab_sanitizers AND "address" IN_LIST problab_sanitizers)
    message(FATAL_ERROR "PROBLAB_SANITIZE: thread and address cannot be built together")
  endif()
  if(WIN32)
    message(FATAL_ERROR "PROBLAB_SANITIZE: MinGW-w64 has no sanitizer runtimes; sanitize the Linux build")
  endif()
  # Frame pointers for readable stacks; an undefined behaviour stops the program where it
  # happens, so that a test cannot pass over it.
  add_compile_options(-fsanitize=${PROBLAB_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PROBLAB_SANITIZE})
  # What the sanitizers are told in every test (tests/CMakeLists.txt hands it on): stop at the
  # first report, and print the whole stack with it. Leaks in the system's libraries that the
  # program cannot free are listed in tests/lsan.supp; those libraries are built without frame
  # pointers, so only the slow unwinder sees far enough up an allocation's stack to match them.
  # The e2e tests preload a library into the program that stands in for the clock the program
  # reads: it must come before AddressSanitizer's runtime, whose own clock_gettime would
  # otherwise call it from the runtime rather than from the program, and it replaces nothing
  # that AddressSanitizer needs to see first (the allocator), so the order is not verified.
  # ThreadSanitizer sees the plain reads and writes of the code built with it only, but the C
  # library calls (memcpy, free) of any library; a library built without it (Qt's base modules
  # as Debian builds them, FFmpeg, GLib) hands data between its threads under atomics
  # it cannot see, so those calls alone would look like races. It is told to leave out the
  # calls of libraries not built with it, as it leaves out their reads and writes; every access
  # of the program's own code is still checked.
  set(PROBLAB_SANITIZER_ENV
    "ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:verify_asan_link_order=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
endif()

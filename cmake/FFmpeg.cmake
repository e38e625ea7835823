# FFmpeg's libraries, which the video decoder links (platform/media/FfmpegDecoder.cpp): the
# system's on Linux (Debian's libavformat-dev, libavcodec-dev, libswscale-dev, libavutil-dev),
# the one scripts/windows/ffmpeg.sh builds in the Windows build (found through the
# PKG_CONFIG_LIBDIR it sets). Sets the imported target PkgConfig::FFMPEG and
#   PROBLAB_FFMPEG_PACKAGES  Debian's packages of the libraries, "libavformat59, ...", for the
#                            message that names them when they do not load
#   PROBLAB_FFMPEG_DLLS      their DLLs on Windows, "avformat-61.dll ...", for the same
find_package(PkgConfig REQUIRED)
set(problab_ffmpeg_libraries libavformat libavcodec libswscale libavutil)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET ${problab_ffmpeg_libraries})
set(PROBLAB_FFMPEG_PACKAGES)
set(PROBLAB_FFMPEG_DLLS)
foreach(library IN LISTS problab_ffmpeg_libraries)
  # A library's major version is its soname's, which Debian's package names carry.
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${library}_VERSION}")
  list(APPEND PROBLAB_FFMPEG_PACKAGES "${library}${major}")
  string(REGEX REPLACE "^lib" "" name "${library}")
  list(APPEND PROBLAB_FFMPEG_DLLS "${name}-${major}.dll")
endforeach()
list(JOIN PROBLAB_FFMPEG_PACKAGES ", " PROBLAB_FFMPEG_PACKAGES)
list(JOIN PROBLAB_FFMPEG_DLLS " " PROBLAB_FFMPEG_DLLS)
message(STATUS "Videos are decoded with FFmpeg ${FFMPEG_libavformat_VERSION} (libavformat), ${PROBLAB_FFMPEG_PACKAGES}")

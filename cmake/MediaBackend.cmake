# Which of Qt's media backends plays the videos with this build's Qt on Linux, and the Debian
# packages the program's package needs for it besides those its shared libraries name. The
# package's dependencies and its test take both from here, so that each release's package
# depends on what that release's Qt plays through, and nothing else.
#   PROBLAB_MEDIA_BACKENDS  the backends whose plugins are in Qt's multimedia plugin folder
#   PROBLAB_MEDIA_BACKEND   the one the program plays through: Qt's FFmpeg backend wherever
#                           Qt has it, GStreamer on a Qt that has only that
#   PROBLAB_MEDIA_PACKAGES  that backend's packages, a CMake list
set(PROBLAB_MEDIA_PLUGIN_DIR "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/multimedia")
file(GLOB PROBLAB_MEDIA_PLUGINS LIST_DIRECTORIES false "${PROBLAB_MEDIA_PLUGIN_DIR}/lib*mediaplugin.so")
set(PROBLAB_MEDIA_BACKENDS)
foreach(plugin IN LISTS PROBLAB_MEDIA_PLUGINS)
  get_filename_component(name "${plugin}" NAME)
  string(REGEX REPLACE "^lib(.*)mediaplugin\\.so$" "\\1" name "${name}")
  list(APPEND PROBLAB_MEDIA_BACKENDS ${name})
endforeach()

if("ffmpeg" IN_LIST PROBLAB_MEDIA_BACKENDS)
  set(PROBLAB_MEDIA_BACKEND ffmpeg)
elseif("gstreamer" IN_LIST PROBLAB_MEDIA_BACKENDS)
  set(PROBLAB_MEDIA_BACKEND gstreamer)
else()
  message(FATAL_ERROR "Qt ${Qt6_VERSION} has no media backend that plays the videos in ${PROBLAB_MEDIA_PLUGIN_DIR} "
                      "(found: ${PROBLAB_MEDIA_BACKENDS}); Debian's libqt6multimedia6 brings them")
endif()

# GStreamer: the ASF demuxer is in plugins-ugly, the Windows Media decoder in gstreamer1.0-libav,
# playbin and the sinks in base and good. Qt's FFmpeg plugin is in libqt6multimedia6 itself,
# which the shared libraries name, and Debian's FFmpeg libraries it pulls in demux ASF and
# decode WMV2: nothing more.
set(PROBLAB_MEDIA_PACKAGES_gstreamer
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav)
set(PROBLAB_MEDIA_PACKAGES_ffmpeg)
set(PROBLAB_MEDIA_PACKAGES ${PROBLAB_MEDIA_PACKAGES_${PROBLAB_MEDIA_BACKEND}})
message(STATUS "Videos play through Qt's ${PROBLAB_MEDIA_BACKEND} backend (Qt ${Qt6_VERSION} has: ${PROBLAB_MEDIA_BACKENDS})")

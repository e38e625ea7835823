# The browser build's page (scripts/web.sh): the program linked for the page, and the folder of
# static files that any web server serves as they are, with a zip of it:
#   index.html     the page: it loads the program, says so while it loads and when it has ended
#   problab.js     emscripten's and Qt's loader of the program
#   problab.wasm   the program, Qt and FFmpeg's decoder in one module
#   problab.data   the files the program reads, put into the page's file system as it starts
#   licenses/      the licences of the program and of what it is built of
# Included by app/CMakeLists.txt; PROBLAB_WEB_NOTICES names the licence and source files of the
# browser Qt and FFmpeg, which web.sh built.
set(PROBLAB_WEB_NOTICES "" CACHE STRING "The browser Qt's and FFmpeg's licence and source files, for the page's licenses/")
set(PROBLAB_PAGE_NAME "problab-${PROJECT_VERSION}-web")
set(PROBLAB_PAGE_DIR "${CMAKE_BINARY_DIR}/${PROBLAB_PAGE_NAME}" CACHE INTERNAL "")
set(PROBLAB_PAGE_ZIP "${CMAKE_BINARY_DIR}/${PROBLAB_PAGE_NAME}.zip" CACHE INTERNAL "")

# The videos where the program looks for them, in its working folder, the page's "/"; and the
# Tahoma of the Linux package (fonts-wine) at the path the program registers it from. Packed
# into problab.data: --embed-file fails on the videos' Cyrillic names.
find_file(PROBLAB_TAHOMA tahoma.ttf PATHS /usr/share/wine/fonts NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT PROBLAB_TAHOMA)
  message(FATAL_ERROR "The page ships the Tahoma of Debian's fonts-wine, which is not installed")
endif()
set(problab_page_files "${CMAKE_CURRENT_SOURCE_DIR}/Руб.wmv@/Руб.wmv" "${CMAKE_CURRENT_SOURCE_DIR}/Куб.wmv@/Куб.wmv"
    "${PROBLAB_TAHOMA}@/usr/share/wine/fonts/tahoma.ttf")
foreach(file IN LISTS problab_page_files)
  target_link_options(problab PRIVATE "SHELL:--preload-file '${file}'")
  string(REGEX REPLACE "@.*$" "" source "${file}")
  set_property(TARGET problab APPEND PROPERTY LINK_DEPENDS "${source}")
endforeach()

# The message boxes and the waits of a run (the video's open, the count) are event loops inside a
# handler, which the browser can run only with asyncify: the stack unwound to the browser and
# rewound after it. The one Qt application and the count's worker need no more.
# __builtin_return_address, which says where an exception was raised, needs the offset
# converter. The runtime exits when the program has ended, so that the page hears of it.
target_link_options(problab PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sUSE_OFFSET_CONVERTER -sEXIT_RUNTIME=1 -Os)
# The page needs no other of Qt's static plugins than its platform: the icons are PNG, which
# Qt's own code reads.
qt_import_plugins(problab EXCLUDE_BY_TYPE imageformats)

# Made anew at every build, after the program: a few copies, and the zip.
add_custom_target(problab_page ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${PROBLAB_PAGE_DIR}" "${PROBLAB_PAGE_ZIP}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROBLAB_PAGE_DIR}/licenses"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/web/index.html" "${CMAKE_CURRENT_SOURCE_DIR}/icons/32/problab.png"
          "$<TARGET_FILE_DIR:problab>/problab.js" "$<TARGET_FILE_DIR:problab>/problab.wasm"
          "$<TARGET_FILE_DIR:problab>/problab.data" "$<TARGET_FILE_DIR:problab>/qtloader.js" "${PROBLAB_PAGE_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/LICENSE" ${PROBLAB_WEB_NOTICES} "${PROBLAB_PAGE_DIR}/licenses"
  COMMAND ${CMAKE_COMMAND} -E chdir "${CMAKE_BINARY_DIR}"
          ${CMAKE_COMMAND} -E tar cf "${PROBLAB_PAGE_ZIP}" --format=zip "${PROBLAB_PAGE_NAME}"
  DEPENDS problab VERBATIM)

# The include rule of docs/ARCHITECTURE.md, kept by the compiler: each layer's library
# publishes a folder that holds only that layer (build/layers/<layer>/<layer>, a link to the
# source folder), so `#include "engine/Count.h"` resolves in a target only when it links
# problab_engine, directly or through a layer above it. An include across the rule fails to
# compile: platform/ finds no engine/ header, engine/ no Qt and no platform/ header.
function(problab_layer target layer)
  set(folder "${CMAKE_BINARY_DIR}/layers/${layer}")
  file(MAKE_DIRECTORY "${folder}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${layer}" "${folder}/${layer}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${folder}")
endfunction()

# Read by cpack as it makes a package (CPACK_PROJECT_CONFIG_FILE): the tools a Debian package
# cannot be made right without, each named with the Debian package that brings it. Without
# dpkg-shlibdeps, CPack would only note that it used the dependencies listed by hand and write
# a package that installs anywhere and starts only where Qt happens to be installed already.
function(problab_require_tool tool package what)
  find_program(PROBLAB_TOOL_${tool} ${tool} NO_CACHE)
  if(NOT PROBLAB_TOOL_${tool})
    message(FATAL_ERROR "problab: the Debian package cannot be made without ${tool}, which ${what}: "
      "install ${package} (sudo apt-get install ${package}), or make the package with "
      "bash scripts/package.sh, which installs what packaging needs")
  endif()
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB")
  problab_require_tool(dpkg-shlibdeps dpkg-dev "names the libraries the package depends on")
  problab_require_tool(file file "tells CPack which of the package's files are programs and libraries")
endif()

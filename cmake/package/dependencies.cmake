# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the Debian package's Depends and
# Recommends. dpkg-shlibdeps names the packages of the libraries the built programs
# and modules link; the sixel module's libsixel is only recommended, since the module
# is opened only where a terminal shows sixel, and without it the screen is drawn as
# cells. The libraries opened at run time come first in Depends.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
include(${CPACK_GLYF_LINKED_FILES})
find_program(GLYF_SHLIBDEPS dpkg-shlibdeps)
if(NOT GLYF_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to name the package's dependencies")
endif()
set(needed)
foreach(file ${GLYF_NEEDED_FILES})
  list(APPEND needed -e${file})
endforeach()
set(recommended)
foreach(file ${GLYF_RECOMMENDED_FILES})
  list(APPEND recommended -e${file})
endforeach()
# Fields named later lose what an earlier one has.
execute_process(COMMAND ${GLYF_SHLIBDEPS} -O --ignore-missing-info -dDepends ${needed} -dRecommends ${recommended}
                WORKING_DIRECTORY ${CPACK_GLYF_SHLIBDEPS_DIR}
                OUTPUT_VARIABLE found ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" match "${found}")
set(linked "${CMAKE_MATCH_1}")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" match "${found}")
set(linked_recommended "${CMAKE_MATCH_1}")

# An opened library's package is named once, with the version dpkg-shlibdeps gives it
# where a program links it too.
string(REPLACE ", " ";" linked_list "${linked}")
set(linked_names)
foreach(dependency ${linked_list})
  string(REGEX REPLACE " .*" "" name "${dependency}")
  list(APPEND linked_names ${name})
endforeach()
set(depends)
foreach(package ${CPACK_GLYF_OPENED_PACKAGES})
  list(FIND linked_names ${package} index)
  if(index LESS 0)
    list(APPEND depends ${package})
  endif()
endforeach()
list(APPEND depends ${linked_list})
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
if(linked_recommended)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${linked_recommended}, ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
endif()

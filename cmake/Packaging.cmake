# Installing: the programs, the modules in lib/glyfdesk (where an installed glyfdesk
# looks for them), the man pages, the README with its pictures. CPack makes a Debian
# package of the same files (cpack --config build/CPackConfig.cmake, or the "package"
# target).
include(GNUInstallDirs)
set(GLYF_PROGRAM_NAMES glyfdesk glyflist glyffit bytelist glyfpsf glyfconv glyffind)
install(TARGETS ${GLYF_PROGRAM_NAMES} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS glyfdesk-window glyfdesk-sixel LIBRARY DESTINATION ${GLYF_MODULE_DIR})
set(GLYF_MAINTAINER "GLYFDESK developers <glyfdesk@example.org>" CACHE STRING "Maintainer of the Debian package")
string(TIMESTAMP GLYF_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
# Man pages and the changelog packed as Debian keeps them (gzip -9n: no name, no time).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(GLYF_PACKED_DOCS)
foreach(page ${GLYF_PROGRAM_NAMES})
  set(packed ${CMAKE_BINARY_DIR}/package/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
                     COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/docs/man/${page}.1 > ${packed}
                     DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  list(APPEND GLYF_PACKED_DOCS ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_BINARY_DIR}/package/changelog > ${CMAKE_BINARY_DIR}/package/changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
add_custom_target(glyf_docs ALL DEPENDS ${GLYF_PACKED_DOCS} ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES README.md cmake/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png" PATTERN man EXCLUDE)

# The package declares what the programs load: the libraries they link (found by
# dpkg-shlibdeps when cpack runs, cmake/package/dependencies.cmake) and those opened at
# run time (libpng for pictures, libcrypto for text dumps, zlib for kitty pictures and
# packed fonts, libx86emu for DOS programs),
# named by the Debian package that holds the library built against.
function(glyf_debian_package_of library result)
  set(${result} "" PARENT_SCOPE)
  find_program(DPKG_QUERY dpkg-query)
  if(NOT DPKG_QUERY OR NOT library)
    return()
  endif()
  get_filename_component(real ${library} REALPATH)
  execute_process(COMMAND ${DPKG_QUERY} -S ${real} OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  # With merged /usr, a package may have installed the file under /lib (zlib1g does).
  if(NOT rc EQUAL 0 AND real MATCHES "^/usr/lib/")
    string(REGEX REPLACE "^/usr" "" real "${real}")
    execute_process(COMMAND ${DPKG_QUERY} -S ${real} OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  endif()
  if(rc EQUAL 0)
    string(REGEX REPLACE "[:,].*" "" owner "${owner}")
    set(${result} "${owner}" PARENT_SCOPE)
  endif()
endfunction()
glyf_debian_package_of("${PNG_LIBRARY_RELEASE}" GLYF_PNG_PACKAGE)
glyf_debian_package_of("${OPENSSL_CRYPTO_LIBRARY}" GLYF_CRYPTO_PACKAGE)
glyf_debian_package_of("${ZLIB_LIBRARY_RELEASE}" GLYF_ZLIB_PACKAGE)
glyf_debian_package_of("${X86EMU_LIBRARY}" GLYF_X86EMU_PACKAGE)
set(CPACK_GLYF_OPENED_PACKAGES ${GLYF_PNG_PACKAGE} ${GLYF_CRYPTO_PACKAGE} ${GLYF_ZLIB_PACKAGE} ${GLYF_X86EMU_PACKAGE})
# The built files whose libraries are needed, and the sixel module, whose libsixel is
# only recommended.
set(GLYF_NEEDED_FILES)
foreach(target ${GLYF_PROGRAM_NAMES} glyfdesk-window)
  list(APPEND GLYF_NEEDED_FILES "$<TARGET_FILE:${target}>")
endforeach()
set(CPACK_GLYF_LINKED_FILES ${CMAKE_BINARY_DIR}/package/linked-files.cmake)
file(GENERATE OUTPUT ${CPACK_GLYF_LINKED_FILES} CONTENT
     "set(GLYF_NEEDED_FILES \"${GLYF_NEEDED_FILES}\")\nset(GLYF_RECOMMENDED_FILES \"$<TARGET_FILE:glyfdesk-sixel>\")\n")
# dpkg-shlibdeps runs in a folder with an empty debian/control.
set(CPACK_GLYF_SHLIBDEPS_DIR ${CMAKE_BINARY_DIR}/package/shlibdeps)
file(WRITE ${CPACK_GLYF_SHLIBDEPS_DIR}/debian/control "")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package/dependencies.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyfdesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLYF_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# DOS programs run in DOSBox, and printing to LPT1 goes to lp: both optional
# (dependencies.cmake adds libsixel's package).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, cups-client")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shell and converters for the character fonts of PC text modes")
# CPack puts the summary in front as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "GLYFDESK is a full-screen shell over an emulated PC text screen: it lists a
directory, loads a font into the emulated VGA so that the whole screen is drawn
in it, views and edits fonts glyph by glyph, copies, deletes and prints files,
makes font loader programs and runs DOS programs in DOSBox.
.
The converters turn fonts into assembler DB listings (glyflist, bytelist),
into another glyph height (glyffit), into Linux console fonts and back
(glyfpsf), and between font files, PSF, BDF, PNG sheets, hex lines and C
arrays (glyfconv); glyffind finds the fonts inside video BIOS dumps, font
loaders, programs and CPI code page files.")
include(CPack)

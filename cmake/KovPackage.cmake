# The Debian packages: `cpack -G DEB` in a build tree (scripts/package builds Release with the
# distribution's hardening flags and packs it). One package per install component
# (KovInstall.cmake):
#   kovalin-cli  component cli      kovcli, nldconv, the private libraries, help pages, examples
#   kovalin      component desktop  kov, vtx, desktop entries, icons, MIME type, metainfo
#   python3-kovalin  component python  the Python module and its type stubs
# A further package is one more kov_deb_package() call and its component in install().
# Dependencies come from dpkg-shlibdeps; no maintainer scripts, since Debian's own triggers
# refresh the desktop, icon and MIME caches when files land in their folders
# (KovDebNoScripts.cmake).
set(KOV_DEB_MAINTAINER "Kovalin developers <developers@kovalin.org>")
set(KOV_PACKAGE_FILES ${PROJECT_SOURCE_DIR}/resources/package)

# kov_deb_package(COMPONENT PACKAGE SUMMARY [DEPENDS COMPONENT...] DESCRIPTION TEXT...): the
# package made of COMPONENT, with its one-line summary, the components it depends on and its
# own paragraph of the long description; also installs its copyright file and changelog.
function(kov_deb_package component package summary)
  cmake_parse_arguments(P "" "" "DEPENDS;DESCRIPTION" ${ARGN})
  string(JOIN "" description ${P_DESCRIPTION})
  string(TOUPPER ${component} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_FILE_NAME DEB-DEFAULT PARENT_SCOPE)
  set(CPACK_COMPONENT_${c}_DISPLAY_NAME ${package} PARENT_SCOPE)
  set(CPACK_COMPONENT_${c}_DESCRIPTION "${summary}\n${kov_about}${description}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${c}_DEPENDS ${P_DEPENDS} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_PACKAGE_SECTION science PARENT_SCOPE)
  install(FILES ${KOV_PACKAGE_FILES}/copyright DESTINATION share/doc/${package}
          COMPONENT ${component})
  set(changelog ${PROJECT_BINARY_DIR}/package/${package}/changelog.gz)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package/${package})
  execute_process(COMMAND gzip -9n -c ${KOV_PACKAGE_FILES}/changelog OUTPUT_FILE ${changelog}
                  COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${changelog} DESTINATION share/doc/${package} COMPONENT ${component})
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KOV_PACKAGE_FILES}/changelog)

# CPack indents the long description and marks its empty lines.
set(kov_about
    "Kovalin analyses measured or simulated time series with the methods of\n"
    "nonlinear dynamics: embedding, correlation dimension, entropy, Lyapunov\n"
    "exponents, recurrence plots, Poincare maps, spectra and REXX macros.\n\n")
string(JOIN "" kov_about ${kov_about})
kov_deb_package(cli kovalin-cli "workbench for nonlinear time-series analysis (command line)"
                DESCRIPTION "This package holds the command-line programs: kovcli, which runs\n"
                "the workbench's analyses and macros without windows, and the series\n"
                "converter nldconv, with the help pages and examples.")
kov_deb_package(desktop kovalin "workbench for nonlinear time-series analysis" DEPENDS cli
                DESCRIPTION "This package holds the window programs: the workbench kov and the\n"
                "heartbeat monitor vtx, with their desktop entries, icons and the MIME type\n"
                "of NLD series files.")

if(TARGET kovalin_python)
  kov_deb_package(python python3-kovalin "workbench for nonlinear time-series analysis (Python)"
                  DEPENDS cli DESCRIPTION "This package holds the Python 3 module kovalin: the\n"
                  "analyses on NumPy arrays, with the command line's options and refusals.")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovalin)
# Each package's synopsis is the first line of its component's description; an empty global
# summary keeps CPack from putting the project's in front of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KOV_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KOV_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE kovalin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kovalin.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# libKOVREXX and libRECUR are the packages' own: dpkg-shlibdeps finds them in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${PROJECT_BINARY_DIR}/recur" "${PROJECT_BINARY_DIR}/kovrexx")
set(CPACK_STRIP_FILES ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KovDebNoScripts.cmake)
include(CPack)

# The Debian package: `cpack -G DEB` in a build tree (scripts/package builds Release and packs
# it). Dependencies come from dpkg-shlibdeps; no maintainer scripts, since Debian's own triggers
# refresh the desktop, icon and MIME caches when files land in their folders (and ldconfig's,
# KovDebNoScripts.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovalin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench for nonlinear time-series analysis")
set(CPACK_PACKAGE_DESCRIPTION
    "Kovalin analyses measured or simulated time series with the methods of nonlinear\n"
    "dynamics: embedding, correlation dimension, entropy, Lyapunov exponents, recurrence\n"
    "plots, Poincare maps, spectra and REXX macros. The package holds the workbench kov,\n"
    "the headless front end kovcli, the converter nldconv and the heartbeat monitor vtx.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kovalin developers <kovalin@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libKOVREXX and libRECUR are the package's own: dpkg-shlibdeps finds them in the staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${PROJECT_BINARY_DIR}/recur" "${PROJECT_BINARY_DIR}/kovrexx")
set(CPACK_STRIP_FILES ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KovDebNoScripts.cmake)
include(CPack)

# The installed layout: programs in bin/, the two shared libraries (private to the programs, no
# development links) in lib/kovalin/, data in share/. Programs find the libraries through
# RUNPATH $ORIGIN/../lib/kovalin, so an installed tree runs wherever it is copied, and find their
# data (help pages, examples) in ../share/kovalin.
#
# Every file belongs to one install component, which is one Debian package (KovPackage.cmake):
# "cli" (the default: the command-line programs, the libraries, the data) and "desktop" (the
# window programs and their desktop integration). A new component names itself in its own
# install() calls and its package in KovPackage.cmake.
#
# In a build tree the same data is staged in ${KOV_DATA_BUILD_DIR} (build/share/kovalin): a
# program looks for share/kovalin in its own folder's parents (platform/DataDir.h), so it finds
# the staged data beside it and never reads the source tree at run time.
#
#   kov_shared_library(TARGET)                      soname and version of a shared library
#   kov_stage_data(NAME DESTINATION SUB FILES ...)  copies files into the staged data folder
#   install(TARGETS prog RUNTIME DESTINATION ${KOV_INSTALL_BINDIR})   in each program's folder

set(KOV_INSTALL_BINDIR bin)
set(KOV_INSTALL_LIBDIR lib/kovalin)
set(KOV_INSTALL_DATADIR share/kovalin)
set(KOV_INSTALL_MANDIR share/man)
set(KOV_DATA_BUILD_DIR ${PROJECT_BINARY_DIR}/share/kovalin)
file(MAKE_DIRECTORY ${KOV_DATA_BUILD_DIR})
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME cli)

set(CMAKE_INSTALL_RPATH "$ORIGIN/../${KOV_INSTALL_LIBDIR}")
set(CMAKE_INSTALL_RPATH_USE_LINK_PATH OFF)
# RUNPATH (not the older RPATH), so LD_LIBRARY_PATH still wins when someone needs it to.
add_link_options(LINKER:--enable-new-dtags)

# Also installs the library (without its development link: nothing outside links it).
function(kov_shared_library target)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
                                             SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS ${target} LIBRARY DESTINATION ${KOV_INSTALL_LIBDIR} NAMELINK_SKIP
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(kov_stage_data name)
  cmake_parse_arguments(D "" "DESTINATION" "FILES" ${ARGN})
  set(outputs)
  foreach(file IN LISTS D_FILES)
    get_filename_component(base ${file} NAME)
    set(out ${KOV_DATA_BUILD_DIR}/${D_DESTINATION}/${base})
    add_custom_command(OUTPUT ${out} DEPENDS ${file}
                       COMMAND ${CMAKE_COMMAND} -E copy ${file} ${out} VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${name} ALL DEPENDS ${outputs})
endfunction()

# Everything staged is installed as it stands.
install(DIRECTORY ${KOV_DATA_BUILD_DIR}/ DESTINATION ${KOV_INSTALL_DATADIR})

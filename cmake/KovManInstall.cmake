# Installs one manual page written by KovManPage.cmake, run from install(CODE) with KOV_PAGE
# (the page) and KOV_PROJECT_VERSION: the install prefix goes into the page's paths, and the
# page is gzipped without a name or time stamp, so the same tree gives the same bytes.
get_filename_component(name ${KOV_PAGE} NAME)
get_filename_component(folder ${KOV_PAGE} DIRECTORY)
set(PROJECT_VERSION ${KOV_PROJECT_VERSION})
set(KOV_DATADIR "${CMAKE_INSTALL_PREFIX}/share/kovalin")
set(staged ${folder}/installed/${name})
configure_file(${KOV_PAGE} ${staged} @ONLY)
execute_process(COMMAND gzip -9n -f ${staged} COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL ${staged}.gz DESTINATION "${CMAKE_INSTALL_PREFIX}/share/man/man1")

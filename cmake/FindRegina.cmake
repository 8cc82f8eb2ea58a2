# Finds the Regina REXX interpreter's SAA interface: rexxsaa.h and libregina.
# Defines Regina_FOUND and the imported target Regina::Regina.
find_path(REGINA_INCLUDE_DIR rexxsaa.h)
find_library(REGINA_LIBRARY NAMES regina)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Regina REQUIRED_VARS REGINA_LIBRARY REGINA_INCLUDE_DIR)
if(Regina_FOUND AND NOT TARGET Regina::Regina)
  add_library(Regina::Regina UNKNOWN IMPORTED)
  set_target_properties(Regina::Regina PROPERTIES IMPORTED_LOCATION "${REGINA_LIBRARY}")
  # The system folder stays off the include line; anywhere else it is a SYSTEM folder.
  if(NOT REGINA_INCLUDE_DIR STREQUAL "/usr/include")
    set_target_properties(Regina::Regina PROPERTIES
                          INTERFACE_INCLUDE_DIRECTORIES "${REGINA_INCLUDE_DIR}")
  endif()
endif()
mark_as_advanced(REGINA_INCLUDE_DIR REGINA_LIBRARY)

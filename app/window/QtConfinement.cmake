# kov_check_qt_confinement(): fails the configure step when a target outside the window layers
# links a Qt library, directly or through the libraries it links (kov_link_closure, KovLayers).

function(kov_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kov_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Sets `out` to the first Qt library reached from `target`'s link libraries, or empty.
function(kov_reaches_qt target out)
  kov_link_closure(${target} reached)
  foreach(lib IN LISTS reached)
    if(lib MATCHES "^Qt[0-9]*::" OR lib MATCHES "(^|/)libQt[0-9]")
      set(${out} ${lib} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(kov_qt_allowed target out)
  # Folders whose targets may use Qt (relative to the source tree).
  set(KOV_QT_FOLDERS app/window app/output app/outputwin plot poincare controls tests/window
                     bench/window tests/plot tests/plotwidgets bench/plot tests/poincare
                     tests/outputwin bench/output nldconv/window)
  # Targets that may use Qt wherever they are declared: the window programs, their window
  # libraries and tests, and kovcli, whose plot verb draws offscreen.
  set(KOV_QT_TARGETS kovwindow kov plot plotwidgets poincare vtx vtxwindow vtx_window_tests
                     nldconv nldconvwindow converter_window_tests kovcli)

  if(target IN_LIST KOV_QT_TARGETS)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  foreach(folder IN LISTS KOV_QT_FOLDERS)
    if(rel STREQUAL folder OR rel MATCHES "^${folder}/")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(kov_check_qt_confinement)
  kov_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    kov_qt_allowed(${target} allowed)
    if(allowed)
      continue()
    endif()
    kov_reaches_qt(${target} qt)
    if(qt)
      message(FATAL_ERROR "${target} links ${qt}: Qt is for the window layers only")
    endif()
  endforeach()
endfunction()

# The layering checks of the configure step. kov_link_closure() lists everything a target links,
# directly or through the libraries it links; kov_forbid_links() fails the configure step when one
# of the given targets reaches a library of a layer above it.

# Sets `out` to every target and library reached from `target`'s link libraries, `target` first.
function(kov_link_closure target out)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(link IN LISTS links)
      # Generator expressions of the form $<LINK_ONLY:lib> still name a library.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# kov_forbid_links(TARGETS t... FORBIDDEN lib... REASON text): fails when a target that exists
# reaches one of the forbidden libraries.
function(kov_forbid_links)
  cmake_parse_arguments(L "" "REASON" "TARGETS;FORBIDDEN" ${ARGN})
  foreach(target IN LISTS L_TARGETS)
    if(NOT TARGET ${target})
      continue()
    endif()
    kov_link_closure(${target} reached)
    foreach(lib IN LISTS L_FORBIDDEN)
      if(lib IN_LIST reached)
        message(FATAL_ERROR "${target} links ${lib}: ${L_REASON}")
      endif()
    endforeach()
  endforeach()
endfunction()

# The workbench (app/core and its folders) and the window program above it.
set(KOV_WORKBENCH_TARGETS kovcore kovworkbench kovjobs kovcommands kovplotting kovhelppages
                          kovwindow)

# The records, the plot library, the Poincare views and the macro host sit below the workbench.
function(kov_check_layers)
  kov_forbid_links(TARGETS records plot poincare_section poincare
                   FORBIDDEN ${KOV_WORKBENCH_TARGETS} KOVREXX
                   REASON "the records and the plot library sit below the workbench")
  kov_forbid_links(TARGETS KOVREXX FORBIDDEN ${KOV_WORKBENCH_TARGETS}
                   REASON "the macro host reads the workbench's records and links none of its code")
  kov_forbid_links(TARGETS kovcli FORBIDDEN kovoutputwin kovwindow Qt6::Widgets Qt6::PrintSupport
                   REASON "the command line draws with Qt Gui and Qt Svg only, without windows")
endfunction()

# The macro host's fuzzer: macro call sequences through kovcli's macro verb (needs the
# interpreter: KOV_REXX=ON and Regina found).
if(TARGET KOVREXX)
  kov_add_fuzzer(fuzz_macro
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_macro.cpp
                         ${PROJECT_SOURCE_DIR}/kovcli/MacroCommand.cpp
                         ${PROJECT_SOURCE_DIR}/kovcli/Arguments.cpp
                 LIBS series analysis dynamics kovcore KOVREXX)
  target_include_directories(fuzz_macro PRIVATE ${PROJECT_SOURCE_DIR}/kovcli)
  target_compile_definitions(fuzz_macro PRIVATE KOV_HAVE_KOVREXX)
endif()

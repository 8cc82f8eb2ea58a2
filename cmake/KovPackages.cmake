# The outside packages of the project. Optional ones switch off only what needs them, with one
# configure message naming the Debian package that brings them back; required ones stop the
# configure step with the package to install, never a compile error later.
#
#   kov_find_optional_packages()   once, at the top level: sets KOV_HAVE_REGINA, KOV_HAVE_ALSA,
#                                  KOV_HAVE_QT_SVG and KOV_HAVE_CUPS (and their targets
#                                  Regina::Regina, ALSA::ALSA, Qt6::Svg, Cups::Cups)
#   kov_require_qt_widgets(WHO)    in a window program's CMakeLists: Qt6::Widgets or a stop

# One line per missing optional package: what it is, where to get it, what goes without it.
function(kov_optional_missing what debian_package switched_off)
  message("Kovalin: ${what} not found (Debian package ${debian_package}): "
                 "${switched_off} switched off")
endfunction()

# Sets VAR to whether find_package found PACKAGE, and says what is off when it did not.
macro(kov_optional_package var package what debian_package switched_off)
  find_package(${package} QUIET)
  if(${package}_FOUND)
    set(${var} ON)
  else()
    set(${var} OFF)
    kov_optional_missing("${what}" "${debian_package}" "${switched_off}")
  endif()
endmacro()

macro(kov_find_optional_packages)
  set(KOV_HAVE_REGINA OFF)
  if(KOV_REXX)
    kov_optional_package(KOV_HAVE_REGINA Regina "Regina REXX" "libregina3-dev, regina-rexx"
                         "the macro host libKOVREXX.so and macros are")
  endif()
  kov_optional_package(KOV_HAVE_ALSA ALSA ALSA "libasound2-dev"
                       "sound capture from a device in vtx and the beeps' tones are")
  kov_optional_package(KOV_HAVE_CUPS Cups CUPS "libcups2-dev" "printing to a printer queue is")
  kov_optional_package(KOV_HAVE_QT_SVG Qt6Svg "Qt 6 SVG" "qt6-svg-dev"
                       "SVG icons and pictures are")
endmacro()

# Qt Widgets is what a window program is made of: without it the configure step stops here.
macro(kov_require_qt_widgets who)
  find_package(Qt6 QUIET COMPONENTS Widgets)
  if(NOT Qt6Widgets_FOUND)
    message(FATAL_ERROR "${who} needs Qt 6 Widgets: install the Debian package qt6-base-dev "
                        "(scripts/install-deps installs every package the project needs)")
  endif()
endmacro()

# GoogleTest and Google Benchmark are wanted only by developers: without them the tests or the
# benchmarks are left out for this configure run (the cached option stays, so installing the
# package later brings them back).
macro(kov_option_needs option package what debian_package switched_off)
  if(${option})
    kov_optional_package(${option} ${package} "${what}" "${debian_package}" "${switched_off}")
  endif()
endmacro()

macro(kov_find_test_packages)
  kov_option_needs(KOV_TESTS GTest GoogleTest "libgtest-dev, libgmock-dev" "the test suite is")
  kov_option_needs(KOV_BENCH benchmark "Google Benchmark" "libbenchmark-dev" "the benchmarks are")
endmacro()

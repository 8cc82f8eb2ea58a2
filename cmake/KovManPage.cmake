# Writes a manual page from a program's own --help text, so the page lists exactly the verbs and
# options the program answers to. Run as a script:
#   cmake -DPROGRAM=exe -DTEMPLATE=page.1.in -DSHARED=folder -DOUTPUT=page.1 -P KovManPage.cmake
# The help text is "usage: SYNOPSIS" followed by two-space-indented lines "TERM  DESCRIPTION"
# (a deeper indented line continues the description; a TERM alone is one more form of the
# command; a line that names neither an option nor the program is a paragraph). The template's @KOV_SYNOPSIS@ and @KOV_HELP_ITEMS@ receive the synopsis and the
# items, @KOV_ENVIRONMENT@ and @KOV_FILES@ the sections every page shares (SHARED/environment.man,
# SHARED/files.man); @KOV_DATADIR@ and @PROJECT_VERSION@ are left for the install step
# (KovManInstall.cmake), which knows the real prefix.

# Plain text as roff: backslashes and minus signs escaped, no control character at a line start.
function(kov_roff_text text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A command form or option: leading command words and options bold, placeholders italic.
function(kov_roff_term text out)
  kov_roff_text("${text}" text)
  string(REGEX REPLACE "([A-Z][A-Z0-9_]*)" "\\\\fI\\1\\\\fR" text "${text}")
  string(REGEX REPLACE "(\\\\-\\\\?-?[a-z0-9]+(\\\\-[a-z0-9]+)*)" "\\\\fB\\1\\\\fR" text "${text}")
  string(REGEX REPLACE "^([a-z][a-z0-9]*( [a-z][a-z0-9]*)?)( |$)" "\\\\fB\\1\\\\fR\\3" text
         "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

get_filename_component(name ${PROGRAM} NAME)
set(KOV_SYNOPSIS "")
set(KOV_HELP_ITEMS "")
foreach(line IN LISTS lines)
  if(line MATCHES "^usage: (.*)$")
    kov_roff_term("${CMAKE_MATCH_1}" KOV_SYNOPSIS)
  elseif(line MATCHES "^   +(.*)$")
    kov_roff_text("${CMAKE_MATCH_1}" more)
    string(APPEND KOV_HELP_ITEMS " ${more}")
  elseif(line MATCHES "^  ([^ ].*[^ ])   *([^ ].*)$")
    kov_roff_term("${CMAKE_MATCH_1}" term)
    kov_roff_text("${CMAKE_MATCH_2}" description)
    string(APPEND KOV_HELP_ITEMS "\n.TP\n${term}\n${description}")
  elseif(line MATCHES "^  (-.*|${name}( .*)?)$")
    kov_roff_term("${CMAKE_MATCH_1}" term)
    string(APPEND KOV_HELP_ITEMS "\n.TP\n${term}\n\\&")
  elseif(line MATCHES "^  (.*)$")
    kov_roff_text("${CMAKE_MATCH_1}" text)
    string(APPEND KOV_HELP_ITEMS "\n.PP\n${text}")
  elseif(NOT line STREQUAL "")
    kov_roff_text("${line}" text)
    string(APPEND KOV_HELP_ITEMS "\n.PP\n${text}")
  endif()
endforeach()
string(STRIP "${KOV_HELP_ITEMS}" KOV_HELP_ITEMS)
file(READ ${SHARED}/environment.man KOV_ENVIRONMENT)
file(READ ${SHARED}/files.man KOV_FILES)

file(READ ${TEMPLATE} page)
foreach(part KOV_SYNOPSIS KOV_HELP_ITEMS KOV_ENVIRONMENT KOV_FILES)
  string(STRIP "${${part}}" text)
  string(REPLACE "@${part}@" "${text}" page "${page}")
endforeach()
file(WRITE ${OUTPUT}.new "${page}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)

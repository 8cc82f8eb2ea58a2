# The formula parser takes whatever the user types into the equation dialog or kovcli eval.
kov_add_fuzzer(fuzz_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_parse.cpp LIBS dynamics)

# One fuzzer per series reader; each feeds the input to the reader as a file's content.
foreach(reader nld wav ascii)
  kov_add_fuzzer(fuzz_${reader} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_${reader}.cpp LIBS series)
endforeach()

# vantrel_add_fuzz(NAME name SOURCES ... LIBS ...)
# One libFuzzer target (clang, -fsanitize=fuzzer,address,undefined), built by the fuzz_targets
# target into <build>/fuzz/. Its seed corpus is tests/fuzz/corpus/<name>/; scripts/test.sh runs
# every target there for a bounded time. Adding a target is one call in tests/fuzz.
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()

function(vantrel_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${F_NAME})
endfunction()

# vantrel_add_test(NAME name SOURCES ... LIBS ... LABEL label)
# One GoogleTest executable; each of its tests is registered with CTest under one label:
#   unit      pure core tests (also run under AddressSanitizer + UBSan)
#   pty       core tests over pseudo-terminals (also under AddressSanitizer + UBSan)
#   threaded  link and simulator tests (also under ThreadSanitizer and AddressSanitizer)
#   ui        offscreen tests of the desktop program
#   cli       tests that run the command-line tool as a process
# (One label per test: discovered tests cannot carry a list of labels in this CMake.)
# core_tests and threaded_tests build just what the sanitizer runs need.
if(NOT TARGET core_tests)
  add_custom_target(core_tests)
  add_custom_target(threaded_tests)
endif()

function(vantrel_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Tests keep their results history in the build tree, never in the user's data folder or a
  # server VANTREL_DB names.
  gtest_discover_tests(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT 120
    ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data"
    ENVIRONMENT_MODIFICATION "VANTREL_DB=unset:"
    DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  if(T_LABEL MATCHES "^(unit|pty|threaded)$")
    add_dependencies(core_tests ${T_NAME})
  endif()
  if(T_LABEL STREQUAL "threaded")
    add_dependencies(threaded_tests ${T_NAME})
  endif()
endfunction()

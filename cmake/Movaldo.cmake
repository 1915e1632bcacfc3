# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by every subsystem folder.

# movaldo_add_qtest(NAME SOURCES file... LIBS target...)
# One Qt Test executable, registered with ctest, run on the offscreen platform.
function(movaldo_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests use the windows' generated ui headers from movaldo_app; they have no .ui of their own.
  set_target_properties(${name} PROPERTIES AUTOUIC OFF)
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    MOVALDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MOVALDO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 300)
endfunction()

# Adds the tests/ folder of a subsystem when tests are built.
macro(movaldo_tests)
  if(MOVALDO_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endmacro()

# movaldo_add_fuzzer(NAME SOURCES file... LIBS target... CORPUS dir)
# A libFuzzer target (clang build with MOVALDO_FUZZ=ON). ctest replays its corpus once.
function(movaldo_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${ARG_CORPUS})
  set_tests_properties(${name}_corpus PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    TIMEOUT 300)
endfunction()

# Adds the fuzz/ folder of a subsystem in the fuzzing build.
macro(movaldo_fuzzers)
  if(MOVALDO_FUZZ AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
    add_subdirectory(fuzz)
  endif()
endmacro()

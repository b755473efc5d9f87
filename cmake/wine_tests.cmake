# How a GoogleTest program becomes CTest entries. The rule:
#   - Native programs: gtest_discover_tests, which asks the built program for its tests
#     (every row of a parameterised table becomes an entry of its own).
#   - Windows programs under Wine: velmora_wine_test. Discovery would start Wine at build
#     time, so the tests are read from the sources instead (gtest_add_tests), and each
#     runs in a process of its own under the emulator the toolchain file declares.
#   - Windows programs that open windows: velmora_wine_test(TARGET WINDOWS). They need a
#     display, and starting Wine and a display per test would cost more than the tests,
#     so the whole program is one entry, on a display of its own (support/with-display,
#     which also fails the entry when a Wine program outlives it).
#   - Whole programs driven as a user would: velmora_e2e_test in tests/e2e.
# LABELS: the CTest labels of every entry made.
function(velmora_wine_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWS" "" "LABELS")
  if(arg_WINDOWS)
    add_test(NAME ${target}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/win/support/with-display
                     ${PROJECT_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:${target}>)
    set_tests_properties(${target} PROPERTIES TIMEOUT 300)
    set(entries ${target})
  else()
    gtest_add_tests(TARGET ${target} TEST_LIST entries)
  endif()
  if(arg_LABELS)
    set_tests_properties(${entries} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()

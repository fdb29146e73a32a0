# Registers one CTest test per GoogleTest suite of a test executable (run after it is
# built): TEST_EXECUTABLE, CTEST_FILE (written), LABEL, SOURCE_DIR, and SERIAL_SUITES
# (names joined by "|": suites that run alone, because what they check needs the CPU
# the live analysis gets on a quiet machine). A suite runs in one process, its cases
# in order: starting a sanitized process costs about a second of CPU, which one
# process per case paid more than a thousand times over.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed: ${status}")
endif()
string(REPLACE "|" ";" SERIAL_SUITES "${SERIAL_SUITES}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # Suite lines start at the margin ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
  # case lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([=[${suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES LABELS [=[${LABEL}]=] "
      "ENVIRONMENT [=[VX_SOURCE_DIR=${SOURCE_DIR}]=])\n")
    if(suite IN_LIST SERIAL_SUITES)
      string(APPEND content "set_tests_properties([=[${suite}]=] PROPERTIES RUN_SERIAL ON)\n")
    endif()
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")

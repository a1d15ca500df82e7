# Run by ctest (through a test program's include file, see cmake/TestSuites.cmake) before the
# tests: asks the test program for its tests and writes CTEST_FILE, which declares them to ctest.
#
# A test suite is one ctest test: its tests run one after another in one process. Most tests last
# a few milliseconds, and starting a process for each (loading the program, and under the
# sanitizers mapping their shadow memory) cost three times the tests' own time. The suites whose
# name matches PER_TEST (the display tests, which start the program and wait on it in real time)
# keep one ctest test per test, so that a parallel run spreads them over the cores.
#
# Variables: EXECUTABLE, WORKING_DIR, CTEST_FILE, TEST_LIST (the name of the list of ctest tests
# the file sets), PER_TEST (a regular expression over suite names), TIMEOUT.

cmake_policy(VERSION 3.16)

execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} could not list its tests (${result}):\n${listing}${errors}")
endif()

set(content "")
set(names "")
set(suite "")
set(suite_tests "")

# The properties every test gets: its folder, its time limit, and its environment. The
# synthesizer loads its sounds through OpenMP, whose threads by default spin on a core for a while
# after each parallel load before they sleep: in a test process (and in the program a display test
# starts, which inherits the variable) that is processor time taken from the tests running beside
# it, for nothing. Passive threads sleep at once.
macro(declare name filter per_test)
  string(APPEND content
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " TIMEOUT ${TIMEOUT} ENVIRONMENT OMP_WAIT_POLICY=PASSIVE")
  if("${per_test}" STREQUAL "PER_TEST")
    string(APPEND content " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  string(APPEND content ")\n")
  list(APPEND names "${name}")
endmacro()

# Declares the suite read so far: one test for the whole suite, or one per test. A suite's test
# skipped (GTEST_SKIP) does not mark the whole suite skipped, which would hide its other tests'
# results: it counts as passed, and the run's summary lists the skipped tests from the log.
macro(declare_suite)
  if(NOT suite STREQUAL "")
    if(suite MATCHES "${PER_TEST}")
      foreach(test IN LISTS suite_tests)
        declare("${suite}.${test}" "${suite}.${test}" PER_TEST)
      endforeach()
    else()
      declare("${suite}.*" "${suite}.*" SUITE)
    endif()
  endif()
  set(suite_tests "")
endmacro()

# A parameterised test's value follows its name as a comment ("  Name/0  # GetParam() = 3"), in
# which a bracket would join list elements: the comments go before the lines are split.
string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^  +([^ ]+)$")
    list(APPEND suite_tests "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(next_suite "${CMAKE_MATCH_1}")
    declare_suite()
    set(suite "${next_suite}")
  endif()
endforeach()
declare_suite()

string(APPEND content "set(${TEST_LIST} [==[${names}]==])\n")
file(WRITE "${CTEST_FILE}" "${content}")

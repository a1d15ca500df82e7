# brindlecot_add_test_suites(TARGET PER_TEST REGEX TIMEOUT SECONDS): declares the tests of the
# GoogleTest program TARGET to ctest when ctest starts (not at the end of the build: a build
# running beside the tests at the idle priority may not get the processor for a minute), one
# ctest test per suite, or per test for the suites whose name matches REGEX
# (cmake/ListTestSuites.cmake). The list of ctest tests is in the variable TARGET_TESTS.
# A program not built declares one failing test, TARGET_NOT_BUILT.
set(brindlecot_list_test_suites ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)
function(brindlecot_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PER_TEST;TIMEOUT" "")
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(executable [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${executable}\")
  if(NOT EXISTS [==[${ctest_file}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${executable}\" OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(EXECUTABLE \"\${executable}\")
    set(WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(CTEST_FILE [==[${ctest_file}]==])
    set(TEST_LIST ${target}_TESTS)
    set(PER_TEST [==[${arg_PER_TEST}]==])
    set(TIMEOUT ${arg_TIMEOUT})
    include([==[${brindlecot_list_test_suites}]==])
  endif()
  include([==[${ctest_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Read by ctest each time it starts (a TEST_INCLUDE_FILES entry): asks the corpus check for its
# tests and adds one ctest test for each, so that the corpus found when ctest runs (the folder
# that TOLVEN_CORPUS names then, or the default one) decides what runs, one test per corpus
# folder. The including file sets TOLVEN_CORPUS_TESTS (the test program) and
# TOLVEN_CORPUS_TESTS_DIR (the folder the tests run in).
set(properties LABELS corpus SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
    WORKING_DIRECTORY "${TOLVEN_CORPUS_TESTS_DIR}")
if(NOT EXISTS "${TOLVEN_CORPUS_TESTS}")
  add_test(tolven_corpus_tests_NOT_BUILT tolven_corpus_tests_NOT_BUILT)
  set_tests_properties(tolven_corpus_tests_NOT_BUILT PROPERTIES ${properties})
  return()
endif()
execute_process(COMMAND "${TOLVEN_CORPUS_TESTS}" --gtest_list_tests
  WORKING_DIRECTORY "${TOLVEN_CORPUS_TESTS_DIR}" TIMEOUT 60
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  # The listing itself as the test, so that its failure shows with its output.
  add_test(tolven_corpus_tests_LISTING "${TOLVEN_CORPUS_TESTS}" --gtest_list_tests)
  set_tests_properties(tolven_corpus_tests_LISTING PROPERTIES ${properties})
  return()
endif()
# The listing: a line "Suite." for each suite, then a line "  name" for each of its tests.
string(REPLACE ";" "?" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*\\.)$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  (.+)$" AND NOT suite STREQUAL "")
    set(name "${suite}${CMAKE_MATCH_1}")
    # In a gtest filter "-" and ":" have a meaning of their own; "?" stands for any character.
    string(REGEX REPLACE "[^A-Za-z0-9_./ ]" "?" filter "${name}")
    add_test("${name}" "${TOLVEN_CORPUS_TESTS}" "--gtest_filter=${filter}")
    set_tests_properties("${name}" PROPERTIES ${properties})
  endif()
endforeach()

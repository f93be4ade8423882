# corvantis_suite_tests(<target> [WORKING_DIRECTORY dir] [DISCOVERY_TIMEOUT s]
#                       [ALONE_LIST file] [PROPERTIES name value ...])
# Registers one ctest entry per GoogleTest suite of <target> ("<program>
# --gtest_filter=Suite.*"), named after the suite, instead of one per test:
# a sanitized test program costs about a second of processor time to start,
# which ctest paid once per test. The tests a suite holds are listed from the
# built program when ctest starts, and listed again only when the program (or
# the list of tests that run alone) is newer than the last listing.
#
# ALONE_LIST names a file of tests that keep an entry of their own (the long
# ones, so that one long test never holds back its whole suite at the end of a
# run) and of rough costs that order a first run; see tests/slow_tests.cmake.
function(corvantis_suite_tests target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;DISCOVERY_TIMEOUT;ALONE_LIST" "PROPERTIES" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  set(listing ${base}_tests.cmake)
  set(script ${CMAKE_SOURCE_DIR}/cmake/test_suites_list.cmake)
  # Each property and value goes through as one bracketed argument, so an
  # ENVIRONMENT value with ";" or "=" in it arrives whole.
  set(properties "")
  foreach(item IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  set(newer "NOT EXISTS \"${listing}\"
     OR NOT \"${listing}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\"
     OR NOT \"${listing}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
     OR NOT \"${listing}\" IS_NEWER_THAN \"${script}\"")
  if(ARG_ALONE_LIST)
    string(APPEND newer "\n     OR NOT \"${listing}\" IS_NEWER_THAN \"${ARG_ALONE_LIST}\"")
  endif()
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS \"$<TARGET_FILE:${target}>\")
  if(${newer})
    include(\"${script}\")
    corvantis_list_suites(
      PROGRAM [==[$<TARGET_FILE:${target}>]==]
      WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]
      DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT}
      ALONE_LIST [==[${ARG_ALONE_LIST}]==]
      OUTPUT [==[${listing}]==]
      PROPERTIES${properties})
  endif()
  include(\"${listing}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

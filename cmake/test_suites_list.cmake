# Run by ctest through the include file corvantis_suite_tests writes: lists
# the tests of one GoogleTest program and writes the ctest entries, one per
# suite (or per part of a suite split in parts) plus one per test that runs
# alone, to OUTPUT.

# Arguments of add_test and set_tests_properties go in brackets: test names
# and filters hold "*", "/", ":" and "-".
function(corvantis_suite_command out name)
  set(line "${name}(")
  foreach(arg ${ARGN})
    string(APPEND line " [==[${arg}]==]")
  endforeach()
  string(APPEND ${out} "${line})\n")
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

function(corvantis_list_suites)
  cmake_parse_arguments(ARG "" "PROGRAM;WORKING_DIRECTORY;DISCOVERY_TIMEOUT;ALONE_LIST;OUTPUT" "PROPERTIES" ${ARGN})
  set(CORVANTIS_ALONE_TESTS "")
  set(CORVANTIS_SUITE_COSTS "")
  set(CORVANTIS_SUITE_PARTS "")
  if(ARG_ALONE_LIST)
    include(${ARG_ALONE_LIST})
  endif()

  execute_process(COMMAND "${ARG_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                  TIMEOUT ${ARG_DISCOVERY_TIMEOUT}
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${ARG_PROGRAM} (${result}):\n${output}\n${errors}")
  endif()

  # The listing: "Suite." (or "Prefix/Suite." for a parameterised one, with a
  # "# TypeParam = ..." note for a typed one), then each test indented by two
  # spaces, a parameterised one with a "# GetParam() = ..." note. Parameter
  # notes may hold anything, ";" and brackets included, so they go first.
  string(REGEX REPLACE "[ ]*#[^\n]*" "" output "${output}")
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(tests_${suite} "")
    elseif(line MATCHES "^  ([^ ]+)$" AND suite)
      list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT suites)
    message(FATAL_ERROR "${ARG_PROGRAM} listed no tests:\n${output}")
  endif()

  set(script "")
  foreach(suite IN LISTS suites)
    set(alone "")
    foreach(test IN LISTS tests_${suite})
      list(FIND CORVANTIS_ALONE_TESTS "${suite}.${test}" at)
      if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET CORVANTIS_ALONE_TESTS ${at} cost)
        set(name "${suite}.${test}")
        corvantis_suite_command(script add_test "${name}" "${ARG_PROGRAM}" "--gtest_filter=${name}")
        corvantis_suite_command(script set_tests_properties "${name}" PROPERTIES
                                WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" COST ${cost} ${ARG_PROPERTIES})
        list(APPEND alone "${name}")
      endif()
    endforeach()
    list(LENGTH alone alone_count)
    list(LENGTH tests_${suite} count)
    if(alone_count EQUAL count)
      continue()  # every test of the suite runs alone
    endif()
    set(cost "")
    list(FIND CORVANTIS_SUITE_COSTS "${suite}" at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET CORVANTIS_SUITE_COSTS ${at} cost)
    endif()
    set(parts 1)
    list(FIND CORVANTIS_SUITE_PARTS "${suite}" at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET CORVANTIS_SUITE_PARTS ${at} parts)
    endif()
    # The entry names and filters: the whole suite but what runs alone, or,
    # for a suite split N ways, every Nth of its other tests in each entry.
    set(entries "")
    if(parts GREATER 1)
      foreach(part RANGE 1 ${parts})
        set(filter_${part} "")
      endforeach()
      set(part 1)
      foreach(test IN LISTS tests_${suite})
        list(FIND alone "${suite}.${test}" at)
        if(at LESS 0)
          list(APPEND filter_${part} "${suite}.${test}")
          math(EXPR part "${part} % ${parts} + 1")
        endif()
      endforeach()
      foreach(part RANGE 1 ${parts})
        if(filter_${part})
          list(JOIN filter_${part} ":" filter)
          list(APPEND entries "${suite}#${part}" "${filter}")
        endif()
      endforeach()
    else()
      set(filter "${suite}.*")
      if(alone)
        list(JOIN alone ":" without)
        string(APPEND filter ":-${without}")
      endif()
      list(APPEND entries "${suite}" "${filter}")
    endif()
    while(entries)
      list(POP_FRONT entries name filter)
      corvantis_suite_command(script add_test "${name}" "${ARG_PROGRAM}" "--gtest_filter=${filter}")
      # No SKIP_REGULAR_EXPRESSION as gtest_discover_tests sets: ctest would
      # count the whole suite as skipped when one of its tests skips, and hide
      # a failure beside it.
      corvantis_suite_command(script set_tests_properties "${name}" PROPERTIES
                              WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" ${ARG_PROPERTIES})
      if(cost)
        corvantis_suite_command(script set_tests_properties "${name}" PROPERTIES COST ${cost})
      endif()
    endwhile()
  endforeach()
  file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()

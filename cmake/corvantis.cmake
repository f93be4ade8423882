# Small helpers shared by the folder CMakeLists.

option(CORVANTIS_LIBRARY_UNITY "Compile the game's libraries in unity batches (the CI test tree)" OFF)
set(CORVANTIS_LIBRARY_BATCH_SIZE 16 CACHE STRING "Library files per unity batch")

# corvantis_library(<target> <folder> [LIBS ...])
# One static library per source folder; every .cpp below the folder belongs to it.
function(corvantis_library target folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    # A folder whose first sources are still to come links as an empty library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${empty} "")
    list(APPEND sources ${empty})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  if(CORVANTIS_FUZZ)
    # Coverage for libFuzzer where the input goes; the sanitizer runtime
    # answers its hooks when a test program links the library instead.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(CORVANTIS_SANITIZE_OPTIMISE AND (CORVANTIS_SANITIZE OR CORVANTIS_FUZZ))
    # The game's code runs the tests; optimised a little it runs them in
    # about half the time and, under clang, compiles in no more. The test
    # programs themselves stay at -O0: their GoogleTest macros compile about
    # three times slower optimised and run little. UBSan's object-size check,
    # which only works in optimised code, stays off: AddressSanitizer already
    # catches every access past an object, and the check stops the standard
    # containers' accessors from being inlined.
    target_compile_options(${target} PRIVATE "$<$<CONFIG:Debug>:-O1;-fno-sanitize=object-size>")
  endif()
  if(CORVANTIS_PCH)
    # Most of a library file's compile time is parsing the same standard and
    # engine headers as its neighbours; a library parses them once. Only the
    # CI test tree uses it: the other builds compile each file alone, so a
    # file that forgets an include still fails somewhere.
    target_precompile_headers(${target} PRIVATE <algorithm> <cmath> <cstdint> <cstring> <functional> <map>
                              <memory> <string> <unordered_map> <utility> <vector>)
    if(folder MATCHES "^(world|vehicles|effects|characters|script|frontend|multiplayer|editor)$")
      foreach(header world/session/game_session.h world/session/frame_messages.h framework/core/engine.h
                     engine/core/scene.h engine/log/log_hub.h render/video/video.h render/models/mesh.h
                     vehicles/car/car.h)
        target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/${header})
      endforeach()
    endif()
  endif()
  if(CORVANTIS_LIBRARY_UNITY)
    # As with the test programs: a batch of neighbouring files parses their
    # shared headers once. A file with compile options of its own (the
    # optimised texel loops, the wx windows) is left out by CMake and
    # compiled alone.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${CORVANTIS_LIBRARY_BATCH_SIZE})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# corvantis_game_libraries(<target> ...)
# The game subsystems call one another's services directly, so each of their
# libraries links all the others (static libraries may depend on each other in
# a cycle).
function(corvantis_game_libraries)
  foreach(target ${ARGN})
    set(others ${ARGN})
    list(REMOVE_ITEM others ${target})
    target_link_libraries(${target} PUBLIC ${others})
    # The group is repeated on link lines so that a chain through three of the
    # libraries (a test of one reaching another that calls a third) resolves.
    set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
  endforeach()
endfunction()

# Test files compiled together in one batch (see corvantis_tests). CI and a
# fresh build want large batches; while editing one test file, a build folder
# configured with 1 recompiles that file alone.
set(CORVANTIS_TEST_BATCH_SIZE 16 CACHE STRING "Test files per unity batch of a test program")

# corvantis_tests(<target> <folder> [LIBS ...])
# One GoogleTest program per test folder: every *_test.cpp below the folder,
# registered with ctest one suite per entry (cmake/test_suites.cmake).
function(corvantis_tests target folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} corvantis_test_support GTest::gtest GTest::gmock)
  # A test object spends most of its time parsing the same gtest, standard and
  # engine headers as its neighbours: batches of neighbouring files parse them
  # once. Sources are sorted, so a batch holds neighbouring files.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                             UNITY_BUILD_BATCH_SIZE ${CORVANTIS_TEST_BATCH_SIZE})
  # gcc takes a file a batch includes for a header and warns of every test
  # class built on a fixture of the file's anonymous namespace; each file is
  # included by one batch only, so the warning does not apply.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  corvantis_suite_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    ALONE_LIST ${CMAKE_SOURCE_DIR}/tests/slow_tests.cmake
    # One variable per property: a ";" list does not survive the discovery
    # script, which would drop the second variable.
    PROPERTIES ENVIRONMENT "CORVANTIS_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "CORVANTIS_GAME_DIR=set:${CORVANTIS_GAME_DIR}")
endfunction()

# corvantis_sanitizer_defaults(<folder>)
# Builds cmake/sanitizer_defaults.cpp into every executable defined in the
# folder or below it: the sanitizers read their defaults from the program
# itself, so they hold however a test or the game is started.
# The file is compiled once, as an object library every executable links.
function(corvantis_sanitizer_defaults folder)
  if(NOT TARGET corvantis_sanitizer_defaults)
    add_library(corvantis_sanitizer_defaults OBJECT ${CMAKE_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:corvantis_sanitizer_defaults>)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(below ${folders})
    corvantis_sanitizer_defaults(${below})
  endforeach()
endfunction()

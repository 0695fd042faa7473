# Included by the main build: finds clang with libFuzzer, builds every fuzz/NAME_fuzz.cpp in
# a tree of its own (build/fuzz, configured from fuzz/CMakeLists.txt with clang, whatever
# compiler the main build uses) and runs each for LEXICADE_FUZZ_SECONDS as the test fuzz.NAME,
# starting from its seed corpus fuzz/corpus/NAME (fuzz/run.cmake). What a run adds to the
# corpus is in build/fuzz/corpus/NAME until the next; an input that fails is saved in
# build/fuzz/findings. Where clang or libFuzzer is missing the tests are reported as skipped.
set(LEXICADE_FUZZ_CXX "" CACHE STRING "The clang++ that builds the fuzz targets (empty: clang++ on the PATH)")
set(LEXICADE_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz test runs its target")

file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)

set(fuzz_wanted "${LEXICADE_FUZZ_CXX}")
if(NOT fuzz_wanted)
  set(fuzz_wanted clang++ clang++-16 clang++-15 clang++-14)
endif()
string(MAKE_C_IDENTIFIER "${fuzz_wanted}" fuzz_key)
find_program(LEXICADE_FUZZ_COMPILER_${fuzz_key} NAMES ${fuzz_wanted})
set(fuzz_cxx "${LEXICADE_FUZZ_COMPILER_${fuzz_key}}")

# One small target compiled and linked as the real ones are. Success is kept per compiler,
# since the Makefile configures again at every make; a failure is tried again each time, so
# that installing libFuzzer is enough.
set(fuzz_works FALSE)
string(REPLACE ";" ", " fuzz_names "${fuzz_wanted}")
set(fuzz_missing "clang++ was not found (${fuzz_names})")
if(fuzz_cxx)
  string(MAKE_C_IDENTIFIER "${fuzz_cxx}" fuzz_key)
  if(NOT LEXICADE_FUZZ_PROBE_${fuzz_key})
    set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz-probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cpp
         "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(
      COMMAND ${fuzz_cxx} -std=c++20 -fsanitize=fuzzer,address,undefined probe.cpp -o probe
      WORKING_DIRECTORY ${probe_dir} RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(LEXICADE_FUZZ_PROBE_${fuzz_key} TRUE CACHE INTERNAL "")
    endif()
  endif()
  if(LEXICADE_FUZZ_PROBE_${fuzz_key})
    set(fuzz_works TRUE)
  endif()
  set(fuzz_missing "${fuzz_cxx} cannot link -fsanitize=fuzzer,address,undefined (libFuzzer missing?)")
endif()

if(NOT fuzz_works AND LEXICADE_FUZZ STREQUAL "ON")
  message(FATAL_ERROR "LEXICADE_FUZZ=ON: ${fuzz_missing}")
endif()

set(FUZZ_TREE ${CMAKE_BINARY_DIR}/fuzz)
if(fuzz_works)
  include(ExternalProject)
  # Built at every build of the main tree: the fuzz tree's own make knows what is out of date,
  # and its glob of targets takes in a new one.
  ExternalProject_Add(fuzz_targets
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
    BINARY_DIR ${FUZZ_TREE}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${fuzz_cxx} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  message(STATUS "Fuzz targets: built with ${fuzz_cxx}, ${LEXICADE_FUZZ_SECONDS} s a test")
else()
  message(STATUS "Fuzz targets skipped: ${fuzz_missing}")
endif()

foreach(source ${FUZZ_TARGETS})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${target})
  if(fuzz_works)
    set(seeds)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
      set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -DFUZZER=${FUZZ_TREE}/${target} -DSECONDS=${LEXICADE_FUZZ_SECONDS}
              -DWORK=${FUZZ_TREE}/corpus/${name} -DSEEDS=${seeds}
              -DFINDINGS=${FUZZ_TREE}/findings/${name}- -P ${CMAKE_SOURCE_DIR}/fuzz/run.cmake
      WORKING_DIRECTORY ${FUZZ_TREE})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
    # The door syncs each file it saves: in memory a run gets through several times the inputs.
    if(IS_DIRECTORY /dev/shm)
      set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT TMPDIR=/dev/shm)
    endif()
  else()
    add_test(NAME fuzz.${name}
      COMMAND sh -c "echo 'fuzz.${name} skipped: ${fuzz_missing}'; exit 77")
    set_tests_properties(fuzz.${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endforeach()

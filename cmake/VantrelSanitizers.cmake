# Builds that look for faults. Each lives in a build directory of its own
# (scripts/sanitize, scripts/fuzz); the ordinary build sets none of this.
#
# VANTREL_SANITIZE: a list of sanitizers (address, undefined, thread) that
#   instrument every library, program and test.
# VANTREL_FUZZ: clang only; adds address and undefined, libFuzzer's coverage
#   instrumentation, and the fuzz targets of tests/fuzz (target
#   vantrel-fuzz-targets, ctest label fuzz).
set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined or thread)")
option(VANTREL_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  list(APPEND VANTREL_SANITIZE address undefined)
  # The usual mark of a fuzzing build: readers may lower their size limits.
  add_compile_options(-fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz-coverage-ignore.txt)
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

if(VANTREL_SANITIZE)
  list(REMOVE_DUPLICATES VANTREL_SANITIZE)
  if("thread" IN_LIST VANTREL_SANITIZE AND "address" IN_LIST VANTREL_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot be combined")
  endif()
  list(JOIN VANTREL_SANITIZE "," vantrel_sanitizers)
  # Undefined behaviour stops the program, so that a test fails on it.
  add_compile_options(-fsanitize=${vantrel_sanitizers} -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=${vantrel_sanitizers})
  message(STATUS "Sanitizers: ${vantrel_sanitizers}")
endif()

# Helpers shared by the libraries' build files.
#
# vantrel_library(NAME DIRS dir... [EXCLUDE dir...] ...) builds a static
# library from every .cpp below the DIRS but those below an EXCLUDE dir; new
# source files are picked up at the next build without editing the build
# files.
function(vantrel_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;PUBLIC;PRIVATE;INCLUDE" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${dir}/")
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    # Written only when missing or different, so that configuring again
    # rebuilds nothing.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// library without sources yet\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# vantrel_test_executable(NAME DIR LIBS...) builds one GoogleTest executable
# from every .cpp in DIR and registers its tests with ctest. Tests whose suite
# name starts with "Gl" need a display and carry the label "gl"; tests whose
# suite starts with "E2e" carry "e2e", "Replay" carries "replay"; all others
# are "unit".
include(GoogleTest)
find_package(GTest REQUIRED)

# Whether the compile flags of this build carry debug information, so that
# captured stacks can name source files and lines (VANTREL_LINE_INFO, 1 or 0,
# in every test executable). The last -g option of the flags decides; -g0
# turns it off.
string(TOUPPER "${CMAKE_BUILD_TYPE}" vantrel_build_type)
string(REGEX MATCHALL "(^| )-g[^ ]*" vantrel_debug_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${vantrel_build_type}}")
set(VANTREL_LINE_INFO 0)
if(vantrel_debug_flags)
  list(GET vantrel_debug_flags -1 vantrel_last_debug_flag)
  if(NOT vantrel_last_debug_flag MATCHES "-g0$")
    set(VANTREL_LINE_INFO 1)
  endif()
endif()
function(vantrel_test_executable name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTREL_BINARY_DIR="${PROJECT_BINARY_DIR}"
    VANTREL_LINE_INFO=${VANTREL_LINE_INFO})
  gtest_discover_tests(${name}
    TEST_FILTER "-Gl*:E2e*:Replay*"
    PROPERTIES LABELS unit TIMEOUT 300
    DISCOVERY_TIMEOUT 120)
  gtest_discover_tests(${name}
    TEST_FILTER "Gl*"
    PROPERTIES LABELS gl TIMEOUT 300
    DISCOVERY_TIMEOUT 120)
  # End-to-end tests share the X server's screen: one at a time, so that no
  # other test's window covers theirs.
  gtest_discover_tests(${name}
    TEST_FILTER "E2e*"
    PROPERTIES LABELS e2e TIMEOUT 600 RUN_SERIAL TRUE
    DISCOVERY_TIMEOUT 120)
  gtest_discover_tests(${name}
    TEST_FILTER "Replay*"
    PROPERTIES LABELS replay TIMEOUT 600
    DISCOVERY_TIMEOUT 120)
endfunction()

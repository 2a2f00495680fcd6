# Settings shared by both programs' CMake projects.
include_guard(GLOBAL)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

get_filename_component(VXR_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

add_compile_options(-Wall -Wextra)
# GCC 12 at -O2 takes std::string concatenation for overlapping copies (a
# known false positive of that compiler).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()

option(VXR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VXR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Tests are built only when asked for (the top-level project asks), so the
# release build command of each program needs no test framework.
option(VXR_TESTS "Build the tests and benchmarks" OFF)

# vxr_include_all(<dir>)
# Includes every <dir>/*.cmake in the caller's scope (a macro, so the
# targets and variables they set stay visible): build steps of their own,
# and fixtures, benchmarks and tests that need more than vxr_add_gtests.
macro(vxr_include_all _vxr_dir)
  file(GLOB _vxr_included CONFIGURE_DEPENDS "${_vxr_dir}/*.cmake")
  foreach(_vxr_file ${_vxr_included})
    include(${_vxr_file})
  endforeach()
endmacro()

# vxr_add_gtest(<target> SOURCE <file> AREA <label> [INCLUDE <dir>]
#               LIBS <libs...> [DEFINITIONS <defs...>] [DEPENDS <targets...>])
# One GoogleTest program, told where the sources, the build and its scratch
# folder lie (VXR_SOURCE_DIR, VXR_BINARY_DIR, VXR_TEST_TMP), its tests found
# by ctest under the label AREA.
function(vxr_add_gtest _target)
  cmake_parse_arguments(A "" "SOURCE;AREA;INCLUDE" "LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
  add_executable(${_target} "${A_SOURCE}")
  target_link_libraries(${_target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${_target} PRIVATE
    VXR_SOURCE_DIR="${VXR_ROOT}"
    VXR_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
    ${A_DEFINITIONS})
  if(A_INCLUDE)
    target_include_directories(${_target} PRIVATE "${A_INCLUDE}")
  endif()
  if(A_DEPENDS)
    add_dependencies(${_target} ${A_DEPENDS})
  endif()
  gtest_discover_tests(${_target}
    PROPERTIES LABELS "${A_AREA}"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# vxr_add_gtests(AREA <label> DIR <dir> LIBS <libs...>)
# Every <dir>/*_test.cpp becomes its own test program, so a file that is
# still being written breaks only itself.
function(vxr_add_gtests)
  cmake_parse_arguments(A "" "AREA;DIR" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS "${A_DIR}/*_test.cpp")
  foreach(_src ${_tests})
    get_filename_component(_name "${_src}" NAME_WE)
    vxr_add_gtest(${A_AREA}_${_name} SOURCE "${_src}" AREA ${A_AREA} INCLUDE "${A_DIR}" LIBS ${A_LIBS})
  endforeach()
endfunction()

# vxr_add_bench(<target> SOURCE <file> LIBS <libs...> [INCLUDE <dir>]
#               [DEFINITIONS <defs...>] [DEPENDS <targets...>])
# A benchmark: a plain program, never run by ctest; `make bench` runs every
# *_bench program of its build (scripts/bench). It reports its figures with
# fixtures/bench/bench_report.h.
function(vxr_add_bench _target)
  cmake_parse_arguments(A "" "SOURCE;INCLUDE" "LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  add_executable(${_target} "${A_SOURCE}")
  target_link_libraries(${_target} PRIVATE ${A_LIBS})
  target_include_directories(${_target} PRIVATE "${VXR_ROOT}/fixtures/bench")
  if(A_INCLUDE)
    target_include_directories(${_target} PRIVATE "${A_INCLUDE}")
  endif()
  if(A_DEFINITIONS)
    target_compile_definitions(${_target} PRIVATE ${A_DEFINITIONS})
  endif()
  if(A_DEPENDS)
    add_dependencies(${_target} ${A_DEPENDS})
  endif()
endfunction()

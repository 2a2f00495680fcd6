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

# vxr_add_gtests(AREA <label> DIR <dir> LIBS <libs...>)
# Every <dir>/*_test.cpp becomes its own test program, so a file that is
# still being written breaks only itself. Every <dir>/*.cmake is included
# for fixtures, benchmarks and tests that need more than that.
function(vxr_add_gtests)
  cmake_parse_arguments(A "" "AREA;DIR" "LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB _tests CONFIGURE_DEPENDS "${A_DIR}/*_test.cpp")
  foreach(_src ${_tests})
    get_filename_component(_name "${_src}" NAME_WE)
    set(_target "${A_AREA}_${_name}")
    add_executable(${_target} "${_src}")
    target_link_libraries(${_target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${_target} PRIVATE
      VXR_SOURCE_DIR="${VXR_ROOT}"
      VXR_BINARY_DIR="${CMAKE_BINARY_DIR}"
      VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")
    target_include_directories(${_target} PRIVATE "${A_DIR}")
    gtest_discover_tests(${_target}
      PROPERTIES LABELS "${A_AREA}"
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  endforeach()
endfunction()

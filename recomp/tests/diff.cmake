# The differential proof against unicorn: support library, the seeded case
# suite, the whole-program suite and the speed benchmark.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/runtime.cmake)

find_package(PkgConfig REQUIRED)
pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)

add_library(vxr_diff_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/diff_harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diff_gen.cpp)
target_include_directories(vxr_diff_support PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${VXR_RUNTIME_DIR})
target_link_libraries(vxr_diff_support PUBLIC vxr_recomp_core PkgConfig::UNICORN ${CMAKE_DL_LIBS})
target_compile_definitions(vxr_diff_support PRIVATE VXR_SOURCE_DIR="${VXR_ROOT}")

function(vxr_diff_link_tests)
  foreach(_t recomp_diff_cases_test recomp_diff_programs_test recomp_diff_runtime_test)
    if(TARGET ${_t})
      target_link_libraries(${_t} PRIVATE vxr_diff_support)
    endif()
  endforeach()
  if(TARGET recomp_diff_runtime_test)
    target_sources(recomp_diff_runtime_test PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/diff_runtime_cases.c)
    target_link_libraries(recomp_diff_runtime_test PRIVATE vxr_runtime)
  endif()
endfunction()
cmake_language(DEFER CALL vxr_diff_link_tests)

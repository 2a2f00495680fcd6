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

# Whole programs: the C programs of fixtures/programs built for the game's
# machine (i386, freestanding, linked to LE by the fixture tooling) once for
# the test and once with more rounds for the benchmark, and natively for the
# benchmark's ceiling.
include(${VXR_ROOT}/cmake/fixtures.cmake)
set(VXR_DIFF_PROGRAMS_DIR "${CMAKE_BINARY_DIR}/fixtures/programs")
set(VXR_DIFF_BENCH_ROUNDS 25)
set(_vxr_m32_flags -m32 -O2 -march=i386 -fno-pic -fno-pie -ffreestanding -nostdlib -fno-stack-protector
    -fno-asynchronous-unwind-tables -fcf-protection=none -mno-sse -fno-builtin)
file(GLOB _vxr_programs CONFIGURE_DEPENDS "${VXR_ROOT}/fixtures/programs/*.c")
set(_vxr_program_outputs)
set(_vxr_natives)
foreach(_src ${_vxr_programs})
  get_filename_component(_n "${_src}" NAME_WE)
  foreach(_variant test bench)
    if(_variant STREQUAL "test")
      set(_out "${VXR_DIFF_PROGRAMS_DIR}/${_n}")
      set(_rounds 1)
    else()
      set(_out "${VXR_DIFF_PROGRAMS_DIR}/${_n}_bench")
      set(_rounds ${VXR_DIFF_BENCH_ROUNDS})
    endif()
    add_custom_command(
      OUTPUT "${_out}.EXE"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${VXR_DIFF_PROGRAMS_DIR}"
      COMMAND gcc ${_vxr_m32_flags} -DROUNDS=${_rounds} -c "${_src}" -o "${_out}.o"
      COMMAND "${VXR_PYTHON}" "${VXR_C2LE}" -o "${_out}.EXE" "${_out}.o"
      DEPENDS "${_src}" "${VXR_ROOT}/fixtures/programs/prog.h" "${VXR_C2LE}" "${VXR_LEWRITER}"
      VERBATIM)
    list(APPEND _vxr_program_outputs "${_out}.EXE")
  endforeach()
  add_executable(diff_native_${_n} "${_src}")
  target_compile_definitions(diff_native_${_n} PRIVATE VXR_NATIVE ROUNDS=${VXR_DIFF_BENCH_ROUNDS})
  target_compile_options(diff_native_${_n} PRIVATE -O2)
  list(APPEND _vxr_natives diff_native_${_n})
endforeach()
add_custom_target(vxr_diff_programs DEPENDS ${_vxr_program_outputs})

# Recompiled C of those programs against unicorn running the originals and
# against the native build.
vxr_add_bench(diff_bench SOURCE "${CMAKE_CURRENT_LIST_DIR}/diff_bench.cpp"
  LIBS vxr_diff_support vxr_digests
  DEFINITIONS
    VXR_DIFF_PROGRAMS_DIR="${VXR_DIFF_PROGRAMS_DIR}"
    VXR_DIFF_NATIVE_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
  DEPENDS vxr_diff_programs ${_vxr_natives})

function(vxr_diff_programs_setup)
  if(TARGET recomp_diff_programs_test)
    add_dependencies(recomp_diff_programs_test vxr_diff_programs vxr_fixture_game)
    if(TARGET vxr_spine_cases)
      add_dependencies(recomp_diff_programs_test vxr_spine_cases)
    endif()
    target_compile_definitions(recomp_diff_programs_test PRIVATE
      VXR_DIFF_PROGRAMS_DIR="${VXR_DIFF_PROGRAMS_DIR}"
      VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}"
      VXR_FIXTURE_CASES_DIR="${CMAKE_BINARY_DIR}/fixtures/cases")
  endif()
endfunction()
cmake_language(DEFER CALL vxr_diff_programs_setup)

# Fixtures and settings of the command-line, LE reader, discovery, version
# and coverage tests, and the discovery benchmark.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/fixtures.cmake)

set(_spine_cases_dir "${CMAKE_BINARY_DIR}/fixtures/cases")
set(_spine_outputs)

# Hand-written nasm cases and small C programs, each linked into an LE file
# with a symbol map beside it.
file(GLOB _spine_asm CONFIGURE_DEPENDS "${VXR_ROOT}/fixtures/cases/*.asm")
file(GLOB _spine_c CONFIGURE_DEPENDS "${VXR_ROOT}/fixtures/cprog/*.c")
foreach(_src ${_spine_asm} ${_spine_c})
  get_filename_component(_n "${_src}" NAME_WE)
  set(_extra)
  if(_n STREQUAL "hightable")
    set(_extra --data-base 0x80001000)
  endif()
  add_custom_command(
    OUTPUT "${_spine_cases_dir}/${_n}.EXE" "${_spine_cases_dir}/${_n}.map"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_spine_cases_dir}"
    COMMAND "${VXR_PYTHON}" "${VXR_C2LE}" -o "${_spine_cases_dir}/${_n}.EXE" --map "${_spine_cases_dir}/${_n}.map"
            -I "${VXR_ROOT}/fixtures/game" ${_extra} "${_src}"
    DEPENDS "${_src}" "${VXR_ROOT}/fixtures/game/dos.h" "${VXR_C2LE}" "${VXR_LEWRITER}"
    VERBATIM)
  list(APPEND _spine_outputs "${_spine_cases_dir}/${_n}.EXE")
endforeach()
add_custom_target(vxr_spine_cases DEPENDS ${_spine_outputs})

# Over 1 MiB of compiler output for the discovery benchmark, generated and
# compiled in pieces.
set(_spine_big_dir "${CMAKE_BINARY_DIR}/fixtures/big")
add_custom_command(
  OUTPUT "${_spine_big_dir}/BIG.EXE"
  COMMAND "${VXR_PYTHON}" "${VXR_ROOT}/fixtures/tools/bigprog.py" "${_spine_big_dir}"
  COMMAND "${VXR_PYTHON}" "${VXR_C2LE}" -o "${_spine_big_dir}/BIG.EXE" -I "${VXR_ROOT}/fixtures/game" -j 4 --separate-tables
          "${_spine_big_dir}/big_main.c" "${_spine_big_dir}/big_0.c" "${_spine_big_dir}/big_1.c"
          "${_spine_big_dir}/big_2.c" "${_spine_big_dir}/big_3.c"
  DEPENDS "${VXR_ROOT}/fixtures/tools/bigprog.py" "${VXR_C2LE}" "${VXR_LEWRITER}"
  COMMENT "Building the discovery benchmark's program"
  VERBATIM)
add_custom_target(vxr_spine_big DEPENDS "${_spine_big_dir}/BIG.EXE")

vxr_add_bench(discover_bench SOURCE "${CMAKE_CURRENT_LIST_DIR}/discover_bench.cpp"
  LIBS vxr_recomp_core vxr_digests
  DEFINITIONS VXR_BIG_EXE="${_spine_big_dir}/BIG.EXE"
  DEPENDS vxr_spine_big)

pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)

# The test programs exist only once the test directory is processed.
function(_spine_setup_tests)
  foreach(_t recomp_le_reader_test recomp_cli_test recomp_driver_test recomp_discover_test
             recomp_version_test recomp_coverage_test)
    if(NOT TARGET ${_t})
      continue()
    endif()
    add_dependencies(${_t} vxr_spine_cases vxr_fixture_game vxr-recomp vxr-recomp-fixture)
    target_compile_definitions(${_t} PRIVATE
      VXR_PYTHON="${VXR_PYTHON}"
      VXR_LEWRITER="${VXR_LEWRITER}"
      VXR_RECOMP_BIN="$<TARGET_FILE:vxr-recomp>"
      VXR_RECOMP_FIXTURE_BIN="$<TARGET_FILE:vxr-recomp-fixture>"
      VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}"
      VXR_RUNTIME_H="${VXR_ROOT}/runtime/cpu.h")
  endforeach()
  if(TARGET recomp_coverage_test)
    target_link_libraries(recomp_coverage_test PRIVATE PkgConfig::UNICORN)
  endif()
endfunction()
cmake_language(DEFER CALL _spine_setup_tests)

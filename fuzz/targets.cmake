# The fuzz harnesses and what each one links, in one place for both builds
# that make programs of them: the fuzz build (fuzz/CMakeLists.txt, clang and
# libFuzzer) and the test build, whose drivers (fuzz/harness_tests.cmake)
# run every harness on its seeds, so a piece the fuzz programs miss fails
# the tests too. A harness links the program's own libraries, never a copy
# of their sources: whatever the launcher links, its fuzz targets get.
include_guard(GLOBAL)

set(VXR_FUZZ_RECOMP_TARGETS le recomp)
set(VXR_FUZZ_LAUNCHER_TARGETS iso2048 iso2352 zip pcx flc png settings_ini launcher_ini mod_ini mods_folder
  job_commands f12_save rapport)
set(VXR_FUZZ_TARGETS ${VXR_FUZZ_RECOMP_TARGETS} ${VXR_FUZZ_LAUNCHER_TARGETS})

# The launcher's libraries below its window (the core and the command-line
# modes) with its digest table, as the launcher links them.
set(VXR_FUZZ_LAUNCHER_LIBS vxl_cli vxl_core vxl_digests)

# vxr_fuzz_harness(<program> <target>)
# Puts fuzz/<target>_fuzz.cpp into <program> with what it includes and links.
function(vxr_fuzz_harness _program _target)
  target_sources(${_program} PRIVATE "${VXR_ROOT}/fuzz/${_target}_fuzz.cpp")
  target_include_directories(${_program} PRIVATE "${VXR_ROOT}/fuzz")
  if(_target IN_LIST VXR_FUZZ_RECOMP_TARGETS)
    target_link_libraries(${_program} PRIVATE vxr_recomp_core)
  elseif(_target IN_LIST VXR_FUZZ_LAUNCHER_TARGETS)
    target_link_libraries(${_program} PRIVATE ${VXR_FUZZ_LAUNCHER_LIBS})
  else()
    message(FATAL_ERROR "vxr_fuzz_harness: no fuzz target ${_target}")
  endif()
  if(_target STREQUAL "recomp")
    target_compile_definitions(${_program} PRIVATE VXR_RUNTIME_H="${VXR_ROOT}/runtime/cpu.h")
  endif()
endfunction()

# vxr_fuzz_seeds_program(<program>)
# The program that writes every target's seed corpus from the tests'
# fixtures: fuzz_seeds SEED_ROOT.
function(vxr_fuzz_seeds_program _program)
  add_executable(${_program} "${VXR_ROOT}/fuzz/make_seeds.cpp")
  target_link_libraries(${_program} PRIVATE ${VXR_FUZZ_LAUNCHER_LIBS})
  target_include_directories(${_program} PRIVATE "${VXR_ROOT}/launcher/tests")
  target_compile_definitions(${_program} PRIVATE
    VXR_SOURCE_DIR="${VXR_ROOT}"
    VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
    VXR_FIXTURE_CASES_DIR="${CMAKE_BINARY_DIR}/fixtures/cases"
    VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}")
  # The LE seeds are the fixture programs the recompiler's tests build.
  foreach(_fixtures vxr_spine_cases vxr_fixture_game)
    if(TARGET ${_fixtures})
      add_dependencies(${_program} ${_fixtures})
    endif()
  endforeach()
endfunction()

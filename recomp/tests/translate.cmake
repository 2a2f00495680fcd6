# The compile test of the generated C needs the fixture executables built
# and knows where they and the runtime lie.
function(_translate_setup_tests)
  if(NOT TARGET recomp_translate_compile_test)
    return()
  endif()
  if(TARGET vxr_spine_cases)
    add_dependencies(recomp_translate_compile_test vxr_spine_cases)
  endif()
  if(TARGET vxr_fixture_game)
    add_dependencies(recomp_translate_compile_test vxr_fixture_game)
  endif()
  target_compile_definitions(recomp_translate_compile_test PRIVATE
    VXR_FIXTURE_CASES_DIR="${CMAKE_BINARY_DIR}/fixtures/cases"
    VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}")
endfunction()
cmake_language(DEFER CALL _translate_setup_tests)

# The full-run benchmark (not a test): its own target, run by `make bench`.
if(TARGET vxr_spine_big)
  vxr_add_bench(translate_bench SOURCE "${CMAKE_CURRENT_LIST_DIR}/translate_bench.cpp"
    LIBS vxr_recomp_core vxr_digests
    DEFINITIONS
      VXR_BIG_EXE="${CMAKE_BINARY_DIR}/fixtures/big/BIG.EXE"
      VXR_RUNTIME_DIR="${VXR_ROOT}/runtime"
      VXR_BENCH_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
    DEPENDS vxr_spine_big)
endif()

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

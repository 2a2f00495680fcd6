# The build script's end-to-end test needs the fixture game and the
# recompiler that recognises it. The test target is created after this file
# is read, so the wiring waits for the end of the directory.
include_guard(GLOBAL)

function(vxl_wire_build_script_test)
  set(_t launcher_build_script_test)
  if(NOT TARGET ${_t} OR NOT TARGET vxr-recomp-fixture OR NOT TARGET vxr_fixture_game)
    return()
  endif()
  add_dependencies(${_t} vxr-recomp-fixture vxr_fixture_game)
  target_compile_definitions(${_t} PRIVATE
    VXR_RECOMP_FIXTURE="$<TARGET_FILE:vxr-recomp-fixture>"
    VXR_FIXTURE_GAME="${VXR_FIXTURE_GAME_DIR}")
endfunction()
cmake_language(DEFER CALL vxl_wire_build_script_test)

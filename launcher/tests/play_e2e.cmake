# PLAY end to end needs the engine built from the fixture game (the
# fixture's recompiler) and, for the real window, the test build of the
# launcher. The test target exists only once the directory is read.
include_guard(GLOBAL)

function(vxl_wire_play_e2e)
  set(_t launcher_play_e2e_test)
  if(NOT TARGET ${_t} OR NOT TARGET vxr_fixture_game OR NOT TARGET vxr-recomp-fixture)
    return()
  endif()
  add_dependencies(${_t} vxr_fixture_game vxr-recomp-fixture)
  target_compile_definitions(${_t} PRIVATE
    VXR_RECOMP_FIXTURE="$<TARGET_FILE:vxr-recomp-fixture>"
    VXR_FIXTURE_GAME="${VXR_FIXTURE_GAME_DIR}")
  if(TARGET VexwoldLauncher-fixture)
    add_dependencies(${_t} VexwoldLauncher-fixture)
  endif()
endfunction()
cmake_language(DEFER CALL vxl_wire_play_e2e)

# Tests of the stand-in engine and build script. They need the fixture game
# and the recompiler (its reader, and the build that recognises the
# fixture); the test targets are created after this file is read, so the
# wiring waits for the end of the directory.
include_guard(GLOBAL)

function(vxl_wire_engine_tests)
  if(NOT TARGET vxr_fixture_game)
    return()
  endif()
  set(_script launcher_build_script_test)
  if(TARGET ${_script} AND TARGET vxr-recomp-fixture)
    add_dependencies(${_script} vxr-recomp-fixture vxr_fixture_game)
    target_compile_definitions(${_script} PRIVATE
      VXR_RECOMP_FIXTURE="$<TARGET_FILE:vxr-recomp-fixture>"
      VXR_FIXTURE_GAME="${VXR_FIXTURE_GAME_DIR}")
  endif()
  # The engine's LE reader against the recompiler's.
  set(_le launcher_engine_le_test)
  if(TARGET ${_le} AND TARGET vxr_recomp_core)
    add_dependencies(${_le} vxr_fixture_game)
    target_sources(${_le} PRIVATE ${VXR_ROOT}/runtime/engine/le_image.c)
    target_include_directories(${_le} PRIVATE ${VXR_ROOT}/runtime/engine ${VXR_ROOT}/recomp/src)
    target_link_libraries(${_le} PRIVATE vxr_recomp_core)
    target_compile_definitions(${_le} PRIVATE VXR_FIXTURE_GAME="${VXR_FIXTURE_GAME_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL vxl_wire_engine_tests)

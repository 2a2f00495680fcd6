# --prepare killed right before each of its file-changing calls while it
# replaces a prepared copy: the fixture launcher under the kill library, with
# a stand-in build script and engine.
include(${VXR_ROOT}/cmake/fixtures.cmake)

if(TARGET VexwoldLauncher-fixture)
  vxr_add_gtest(launcher_prepare_kill_test SOURCE ${CMAKE_CURRENT_LIST_DIR}/e2e/prepare_kill.cpp AREA launcher
    INCLUDE ${CMAKE_CURRENT_LIST_DIR}
    LIBS vxl_core
    DEFINITIONS
      VXR_LAUNCHER_FIXTURE="$<TARGET_FILE:VexwoldLauncher-fixture>"
      VXR_FIXTURE_GAME="${VXR_FIXTURE_GAME_DIR}"
      VXL_KILL_SHIM="$<TARGET_FILE:vxl_kill_shim>"
    DEPENDS VexwoldLauncher-fixture vxr_fixture_game vxl_kill_shim)
endif()

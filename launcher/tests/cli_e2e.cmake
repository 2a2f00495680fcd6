# The launcher program itself in its windowless modes, run on the fixture
# game with a stand-in build script and engine. Built from a source outside
# the *_test.cpp glob because it needs the fixture launcher built first.
include(${VXR_ROOT}/cmake/fixtures.cmake)

if(TARGET VexwoldLauncher-fixture)
  vxr_add_gtest(launcher_cli_e2e_test SOURCE ${CMAKE_CURRENT_LIST_DIR}/e2e/cli_e2e.cpp AREA launcher
    INCLUDE ${CMAKE_CURRENT_LIST_DIR}
    LIBS vxl_core vxl_digests
    DEFINITIONS
      VXR_LAUNCHER_FIXTURE="$<TARGET_FILE:VexwoldLauncher-fixture>"
      VXR_FIXTURE_GAME="${VXR_FIXTURE_GAME_DIR}"
    DEPENDS VexwoldLauncher-fixture vxr_fixture_game)
  vxr_with_recomp_fixture(launcher_cli_e2e_test)
endif()

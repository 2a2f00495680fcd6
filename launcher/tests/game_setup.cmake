# The game set-up path with the fixture game recognised for real: a test
# program linked with the fixture game's digest table (like the
# VexwoldLauncher-fixture build), so it is not one of the plain *_test.cpp
# programs, which link the shipped table.
include_guard(GLOBAL)

include(${VXR_ROOT}/cmake/fixtures.cmake)

vxr_add_gtest(launcher_game_setup_fixture SOURCE ${CMAKE_CURRENT_LIST_DIR}/game_setup_fixture.cpp AREA launcher
  LIBS vxl_app vxr_fixture_digests
  DEFINITIONS VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}"
  DEPENDS vxr_fixture_game)
vxr_with_recomp_fixture(launcher_game_setup_fixture)

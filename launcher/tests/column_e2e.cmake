# "Generate and build" from the set-up cards, end to end on the headless
# window: a test program linked with the fixture game's digest table, so the
# copy typed into step 1 is recognised for real.
include_guard(GLOBAL)

include(${VXR_ROOT}/cmake/fixtures.cmake)

vxr_add_gtest(launcher_column_e2e_fixture SOURCE ${CMAKE_CURRENT_LIST_DIR}/column_e2e_fixture.cpp AREA launcher
  INCLUDE ${CMAKE_CURRENT_LIST_DIR}
  LIBS vxl_app vxr_fixture_digests
  DEFINITIONS VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}"
  DEPENDS vxr_fixture_game)
vxr_with_recomp_fixture(launcher_column_e2e_fixture)

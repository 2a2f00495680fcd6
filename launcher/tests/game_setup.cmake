# The game set-up path with the fixture game recognised for real: a test
# program linked with the fixture game's digest table (like the
# VexwoldLauncher-fixture build), so it is not one of the plain *_test.cpp
# programs, which link the shipped table.
include_guard(GLOBAL)

include(${VXR_ROOT}/cmake/fixtures.cmake)
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(launcher_game_setup_fixture ${CMAKE_CURRENT_LIST_DIR}/game_setup_fixture.cpp)
target_link_libraries(launcher_game_setup_fixture PRIVATE vxl_app vxr_fixture_digests
  GTest::gtest GTest::gtest_main)
target_compile_definitions(launcher_game_setup_fixture PRIVATE
  VXR_SOURCE_DIR="${VXR_ROOT}"
  VXR_BINARY_DIR="${CMAKE_BINARY_DIR}"
  VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
  VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}")
add_dependencies(launcher_game_setup_fixture vxr_fixture_game)
if(TARGET vxr-recomp-fixture)
  add_dependencies(launcher_game_setup_fixture vxr-recomp-fixture)
  target_compile_definitions(launcher_game_setup_fixture PRIVATE
    VXR_RECOMP_FIXTURE="$<TARGET_FILE:vxr-recomp-fixture>")
endif()
gtest_discover_tests(launcher_game_setup_fixture
  PROPERTIES LABELS launcher
  DISCOVERY_TIMEOUT 60
  DISCOVERY_MODE PRE_TEST)

# "Generate and build" from the set-up cards, end to end on the headless
# window: a test program linked with the fixture game's digest table, so the
# copy typed into step 1 is recognised for real.
include_guard(GLOBAL)

include(${VXR_ROOT}/cmake/fixtures.cmake)
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(launcher_column_e2e_fixture ${CMAKE_CURRENT_LIST_DIR}/column_e2e_fixture.cpp)
target_link_libraries(launcher_column_e2e_fixture PRIVATE vxl_app vxr_fixture_digests
  GTest::gtest GTest::gtest_main)
target_include_directories(launcher_column_e2e_fixture PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(launcher_column_e2e_fixture PRIVATE
  VXR_SOURCE_DIR="${VXR_ROOT}"
  VXR_BINARY_DIR="${CMAKE_BINARY_DIR}"
  VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
  VXR_FIXTURE_GAME_DIR="${VXR_FIXTURE_GAME_DIR}")
add_dependencies(launcher_column_e2e_fixture vxr_fixture_game)
# With the recompiler that recognises the fixture game, the project's own
# build script runs too.
if(TARGET vxr-recomp-fixture)
  add_dependencies(launcher_column_e2e_fixture vxr-recomp-fixture)
  target_compile_definitions(launcher_column_e2e_fixture PRIVATE
    VXR_RECOMP_FIXTURE="$<TARGET_FILE:vxr-recomp-fixture>")
endif()
gtest_discover_tests(launcher_column_e2e_fixture
  PROPERTIES LABELS launcher
  DISCOVERY_TIMEOUT 60
  DISCOVERY_MODE PRE_TEST)

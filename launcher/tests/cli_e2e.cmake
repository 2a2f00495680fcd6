# The launcher program itself in its windowless modes, run on the fixture
# game with a stand-in build script and engine. Built from a source outside
# the *_test.cpp glob because it needs the fixture launcher built first.
if(TARGET VexwoldLauncher-fixture)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(launcher_cli_e2e_test ${CMAKE_CURRENT_LIST_DIR}/e2e/cli_e2e.cpp)
  target_link_libraries(launcher_cli_e2e_test PRIVATE vxl_core vxl_digests GTest::gtest GTest::gtest_main)
  target_include_directories(launcher_cli_e2e_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(launcher_cli_e2e_test PRIVATE
    VXR_SOURCE_DIR="${VXR_ROOT}"
    VXR_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
    VXR_LAUNCHER_FIXTURE="$<TARGET_FILE:VexwoldLauncher-fixture>"
    VXR_FIXTURE_GAME="${VXR_FIXTURE_GAME_DIR}")
  add_dependencies(launcher_cli_e2e_test VexwoldLauncher-fixture vxr_fixture_game)
  # With the recompiler that recognises the fixture game, the project's own
  # build script and engine run too.
  if(TARGET vxr-recomp-fixture)
    add_dependencies(launcher_cli_e2e_test vxr-recomp-fixture)
    target_compile_definitions(launcher_cli_e2e_test PRIVATE
      VXR_RECOMP_FIXTURE="$<TARGET_FILE:vxr-recomp-fixture>")
  endif()
  gtest_discover_tests(launcher_cli_e2e_test
    PROPERTIES LABELS "launcher"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endif()

# The window test starts the launcher program itself.
cmake_language(DEFER CALL add_dependencies launcher_window_test VexwoldLauncher)

# Speed of the window: a plain program, not run by ctest.
vxr_add_bench(page_bench SOURCE ${CMAKE_CURRENT_LIST_DIR}/app/page_bench.cpp
  LIBS vxl_app vxl_digests
  INCLUDE ${CMAKE_CURRENT_LIST_DIR}
  DEFINITIONS VXL_LAUNCHER_PROGRAM="$<TARGET_FILE:VexwoldLauncher-fixture>"
  DEPENDS VexwoldLauncher-fixture)

# The real-window click tests run the test build, which writes its control
# trace, on a copy of the fixture game.
cmake_language(DEFER CALL add_dependencies launcher_loop_click_test VexwoldLauncher-fixture vxr_fixture_game)

# The window test starts the launcher program itself.
cmake_language(DEFER CALL add_dependencies launcher_main_window_test VexwoldLauncher)

# Speed of the window: a plain program, not run by ctest.
add_executable(main_window_bench ${CMAKE_CURRENT_LIST_DIR}/main_window_bench.cpp)
target_link_libraries(main_window_bench PRIVATE vxl_app vxl_digests)
target_compile_definitions(main_window_bench PRIVATE VXL_LAUNCHER_PROGRAM="$<TARGET_FILE:VexwoldLauncher-fixture>")
add_dependencies(main_window_bench VexwoldLauncher-fixture)

# The real-window click tests run the test build, which writes its control trace.
cmake_language(DEFER CALL add_dependencies launcher_main_window_click_test VexwoldLauncher-fixture)

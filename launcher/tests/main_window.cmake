# The window test starts the launcher program itself.
cmake_language(DEFER CALL add_dependencies launcher_main_window_test VexwoldLauncher)

# A library preloaded into a program under test that kills it right before
# its K-th file-changing call (tests/support/kill_shim.c says how to drive
# it). No sanitizer: it loads into programs built with or without them.
add_library(vxl_kill_shim SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/kill_shim.c)
target_compile_options(vxl_kill_shim PRIVATE -fno-sanitize=all)
target_link_options(vxl_kill_shim PRIVATE -fno-sanitize=all)
target_link_libraries(vxl_kill_shim PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(vxl_kill_shim PROPERTIES C_VISIBILITY_PRESET default PREFIX "lib")

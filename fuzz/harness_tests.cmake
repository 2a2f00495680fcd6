# Fuzz harnesses run as ordinary tests: built by the test build's compiler
# with its sanitizers on inputs made by hand, so that what the fuzz build
# (clang) never sees, such as another order of evaluation, is tried too.
if(TARGET vxl_core)
  vxr_add_gtest(fuzz_mods_folder_harness_test SOURCE "${CMAKE_CURRENT_LIST_DIR}/tests/mods_folder_harness_test.cpp"
    AREA fuzz INCLUDE "${CMAKE_CURRENT_LIST_DIR}" LIBS vxl_core)
  target_sources(fuzz_mods_folder_harness_test PRIVATE "${CMAKE_CURRENT_LIST_DIR}/mods_folder_fuzz.cpp")
endif()

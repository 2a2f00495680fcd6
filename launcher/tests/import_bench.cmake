# Speed of the game import against the usual tools on a 200 MB copy; run by
# `make bench`, never by ctest.
add_executable(import_bench ${CMAKE_CURRENT_LIST_DIR}/bench/import_bench.cpp)
target_link_libraries(import_bench PRIVATE vxl_core vxl_digests)
target_include_directories(import_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(import_bench PRIVATE VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")

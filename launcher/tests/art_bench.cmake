# Speed of the picture readers and filter renderers against ImageMagick and
# ffmpeg on the same files, measured in the same run (not part of ctest).
add_executable(art_bench ${CMAKE_CURRENT_SOURCE_DIR}/tests/art_bench.cpp)
target_link_libraries(art_bench PRIVATE vxl_core)
target_include_directories(art_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(art_bench PRIVATE VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")

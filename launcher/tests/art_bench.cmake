# Speed of the picture readers and filter renderers against ImageMagick and
# ffmpeg on the same files, measured in the same run (not part of ctest).
vxr_add_bench(art_bench SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/bench/art_bench.cpp
  LIBS vxl_core
  INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/tests
  DEFINITIONS VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")

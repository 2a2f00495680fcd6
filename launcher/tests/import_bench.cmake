# Speed of the game import against the usual tools on a 200 MB copy; run by
# `make bench`, never by ctest.
vxr_add_bench(import_bench SOURCE ${CMAKE_CURRENT_LIST_DIR}/bench/import_bench.cpp
  LIBS vxl_core vxl_digests
  INCLUDE ${CMAKE_CURRENT_LIST_DIR}
  DEFINITIONS VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")

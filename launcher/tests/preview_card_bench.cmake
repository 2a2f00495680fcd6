# Speed of the preview card's renders and of a page frame with it: a plain
# program, not run by ctest.
vxr_add_bench(preview_card_bench SOURCE ${CMAKE_CURRENT_LIST_DIR}/cards/preview_card_bench.cpp
  LIBS vxl_app vxl_digests
  INCLUDE ${CMAKE_CURRENT_LIST_DIR})

# Speed of the preview card's renders and of a page frame with it: a plain
# program, not run by ctest.
add_executable(main_card_preview_bench ${CMAKE_CURRENT_LIST_DIR}/main_card_preview_bench.cpp)
target_link_libraries(main_card_preview_bench PRIVATE vxl_app vxl_digests)
target_include_directories(main_card_preview_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})

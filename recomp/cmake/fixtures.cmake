# The fixture game, its digest table and the recompiler built with it are
# test material: only test builds make them.
if(VXR_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/fixtures.cmake)
endif()

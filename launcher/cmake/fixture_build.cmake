# `VexwoldLauncher-fixture`: the launcher linked with the digest table of the
# project's fixture game instead of the shipped one, so tests can run the
# path where a copy of the game is recognised. Never installed or shipped.
include_guard(GLOBAL)

if(VXR_TESTS)
  include(${VXR_ROOT}/cmake/fixtures.cmake)
  add_executable(VexwoldLauncher-fixture ${CMAKE_CURRENT_LIST_DIR}/../src/main.cpp)
  target_link_libraries(VexwoldLauncher-fixture PRIVATE vxl_app vxr_fixture_digests)
  target_compile_definitions(VexwoldLauncher-fixture PRIVATE VXL_UI_TRACE_FILE=1)
endif()

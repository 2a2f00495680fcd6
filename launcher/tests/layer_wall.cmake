# The layer wall's own test: its two checks on a small tree of layers made
# by hand, and, in a Ninja build, that building the launcher alone runs them.
add_test(NAME launcher_layer_wall
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/layer_wall_test.sh
    ${VXR_ROOT} ${CMAKE_CURRENT_BINARY_DIR}/tmp/layer_wall ${CMAKE_CXX_COMPILER}
    ${CMAKE_BINARY_DIR} ${CMAKE_GENERATOR})
set_tests_properties(launcher_layer_wall PROPERTIES LABELS launcher)

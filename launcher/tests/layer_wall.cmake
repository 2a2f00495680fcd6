# The layer wall's own test: its checks on a small tree of layers made by
# hand and on a project of five layers walled by the real layer_wall.cmake,
# its benchmark on that project, and, in a Ninja build, that building the
# launcher alone runs every check.
add_test(NAME launcher_layer_wall
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/layer_wall_test.sh
    ${VXR_ROOT} ${CMAKE_CURRENT_BINARY_DIR}/tmp/layer_wall ${CMAKE_CXX_COMPILER}
    ${CMAKE_BINARY_DIR} ${CMAKE_GENERATOR})
set_tests_properties(launcher_layer_wall PROPERTIES LABELS launcher)

# What the wall adds to a clean Release build of the launcher, measured by
# `make bench` (scripts/bench runs every *_bench program of the build).
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/layer_wall_bench CONTENT
  "#!/bin/sh\n# Written by launcher/tests/layer_wall.cmake.\nexec bash '${CMAKE_CURRENT_SOURCE_DIR}/tests/layer_wall_bench.sh' '${CMAKE_CURRENT_SOURCE_DIR}' '${CMAKE_CURRENT_BINARY_DIR}/tmp/layer_wall_bench' \"$@\"\n")
file(CHMOD ${CMAKE_CURRENT_BINARY_DIR}/layer_wall_bench
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

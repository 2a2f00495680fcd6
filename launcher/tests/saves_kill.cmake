# A save action killed at any moment must leave every save whole under its
# old or its new name: a worker program that runs one action, and a test that
# kills it at random moments.
find_package(GTest REQUIRED)

add_executable(saves_kill_worker ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/saves_kill_worker.cpp)
target_link_libraries(saves_kill_worker PRIVATE vxl_core)

add_executable(launcher_saves_kill ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/saves_kill_check.cpp)
target_link_libraries(launcher_saves_kill PRIVATE vxl_core GTest::gtest GTest::gtest_main)
target_include_directories(launcher_saves_kill PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(launcher_saves_kill PRIVATE
  SAVES_KILL_WORKER="$<TARGET_FILE:saves_kill_worker>"
  VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")
add_dependencies(launcher_saves_kill saves_kill_worker)
add_test(NAME launcher_saves_kill COMMAND launcher_saves_kill)
set_tests_properties(launcher_saves_kill PROPERTIES LABELS launcher TIMEOUT 300)

# The same actions, and the writes of settings.ini and launcher.ini, killed
# right before each of their file-changing calls in turn (the kill library).
add_executable(launcher_saves_kill_points ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/saves_kill_points_check.cpp)
target_link_libraries(launcher_saves_kill_points PRIVATE vxl_core GTest::gtest GTest::gtest_main)
target_include_directories(launcher_saves_kill_points PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(launcher_saves_kill_points PRIVATE
  SAVES_KILL_WORKER="$<TARGET_FILE:saves_kill_worker>"
  KILL_SHIM="$<TARGET_FILE:vxl_kill_shim>"
  VXR_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")
add_dependencies(launcher_saves_kill_points saves_kill_worker vxl_kill_shim)
add_test(NAME launcher_saves_kill_points COMMAND launcher_saves_kill_points)
set_tests_properties(launcher_saves_kill_points PROPERTIES LABELS launcher TIMEOUT 600)

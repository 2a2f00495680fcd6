# The self-update test starts the test build of the launcher, copied into a
# project of its own, and reads the build commit that program carries.
include_guard(GLOBAL)

function(vxl_wire_updates_restart)
  set(_t launcher_updates_card_restart_test)
  if(NOT TARGET ${_t} OR NOT TARGET VexwoldLauncher-fixture)
    return()
  endif()
  add_dependencies(${_t} VexwoldLauncher-fixture)
  target_compile_definitions(${_t} PRIVATE VXL_BUILD_COMMIT_CPP="${VXL_BUILD_COMMIT_CPP}")
endfunction()
cmake_language(DEFER CALL vxl_wire_updates_restart)

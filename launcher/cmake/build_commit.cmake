# The launcher's own build commit: `git rev-parse HEAD` of the project,
# written into a generated header at every build (rewritten only when it
# changes, so an unchanged commit rebuilds nothing). Empty outside a checkout.
# Run as a script (cmake -P) it writes the header; included, it sets up the
# step.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND git rev-parse HEAD
    WORKING_DIRECTORY "${ROOT}"
    OUTPUT_VARIABLE _commit RESULT_VARIABLE _rc
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT _rc EQUAL 0 OR NOT _commit MATCHES "^[0-9a-f]+$")
    set(_commit "")
  endif()
  string(LENGTH "${_commit}" _len)
  if(NOT _len EQUAL 40)
    set(_commit "")
  endif()
  set(_text "#pragma once\n#define VXL_BUILD_COMMIT \"${_commit}\"\n")
  set(_old "")
  if(EXISTS "${OUT}")
    file(READ "${OUT}" _old)
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE "${OUT}" "${_text}")
  endif()
  return()
endif()

set(VXL_BUILD_COMMIT_DIR ${CMAKE_CURRENT_BINARY_DIR}/build_commit)
add_custom_target(vxl_build_commit
  COMMAND ${CMAKE_COMMAND} -DROOT=${VXR_ROOT} -DOUT=${VXL_BUILD_COMMIT_DIR}/build_commit.h
          -P ${CMAKE_CURRENT_LIST_FILE}
  BYPRODUCTS ${VXL_BUILD_COMMIT_DIR}/build_commit.h
  COMMENT "Recording the launcher's build commit"
  VERBATIM)
add_dependencies(vxl_core vxl_build_commit)
target_include_directories(vxl_core PRIVATE ${VXL_BUILD_COMMIT_DIR})

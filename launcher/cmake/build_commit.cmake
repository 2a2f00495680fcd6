# The launcher's own build commit: `git rev-parse HEAD` of the project,
# written into a generated source when git's record of the checked-out
# commit moves (rewritten only when it changes). Only the launcher programs
# compile it; the library's weak default (empty: built outside a checkout)
# serves everything else, so a new commit relinks two programs rather than
# every test.
# Run as a script (cmake -P) it writes the source; included, it sets up the
# step.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND git rev-parse HEAD
    WORKING_DIRECTORY "${ROOT}"
    OUTPUT_VARIABLE _commit RESULT_VARIABLE _rc
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(LENGTH "${_commit}" _len)
  if(NOT _rc EQUAL 0 OR NOT _commit MATCHES "^[0-9a-f]+$" OR NOT _len EQUAL 40)
    set(_commit "")
  endif()
  set(_text "// Generated at build time: the commit this launcher was built from.
#include \"version_repo.h\"

namespace vxl {

std::string_view launcher_build_commit() { return \"${_commit}\"; }

}  // namespace vxl
")
  set(_old "")
  if(EXISTS "${OUT}")
    file(READ "${OUT}" _old)
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE "${OUT}" "${_text}")
  endif()
  return()
endif()

include_guard(GLOBAL)
set(VXL_BUILD_COMMIT_CPP ${CMAKE_CURRENT_BINARY_DIR}/build_commit/build_commit.cpp)
set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/build_commit/build_commit.stamp)

# The files git changes when the checked-out commit does: HEAD, the branch
# it names and the packed refs. The record is made again only when one of
# them moves, so a build with nothing changed has no work to do. A new
# branch checked out changes HEAD, which configures again and follows it.
set(_git_files "")
execute_process(COMMAND git rev-parse --git-path HEAD --git-path packed-refs
  WORKING_DIRECTORY "${VXR_ROOT}" OUTPUT_VARIABLE _paths RESULT_VARIABLE _rc ERROR_QUIET
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_rc EQUAL 0)
  execute_process(COMMAND git symbolic-ref -q HEAD
    WORKING_DIRECTORY "${VXR_ROOT}" OUTPUT_VARIABLE _ref RESULT_VARIABLE _rc ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_rc EQUAL 0 AND _ref MATCHES "^refs/")
    execute_process(COMMAND git rev-parse --git-path "${_ref}"
      WORKING_DIRECTORY "${VXR_ROOT}" OUTPUT_VARIABLE _ref_path ERROR_QUIET
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(APPEND _paths "\n${_ref_path}")
  endif()
  string(REPLACE "\n" ";" _paths "${_paths}")
  foreach(_p ${_paths})
    get_filename_component(_p "${_p}" ABSOLUTE BASE_DIR "${VXR_ROOT}")
    if(EXISTS "${_p}")
      list(APPEND _git_files "${_p}")
    endif()
  endforeach()
  if(_git_files)
    list(GET _git_files 0 _head)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_head}")
  endif()
endif()

# The source is a by-product written only when its text changes, so a
# commit recorded again unchanged recompiles nothing.
add_custom_command(OUTPUT ${_stamp}
  BYPRODUCTS ${VXL_BUILD_COMMIT_CPP}
  COMMAND ${CMAKE_COMMAND} -DROOT=${VXR_ROOT} -DOUT=${VXL_BUILD_COMMIT_CPP} -P ${CMAKE_CURRENT_LIST_FILE}
  COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
  DEPENDS ${_git_files} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Recording the launcher's build commit"
  VERBATIM)
add_custom_target(vxl_build_commit DEPENDS ${_stamp})

# The launcher programs are defined elsewhere in this directory; wire them
# once it has been read.
function(vxl_wire_build_commit)
  foreach(_t VexwoldLauncher VexwoldLauncher-fixture)
    if(TARGET ${_t})
      target_sources(${_t} PRIVATE ${VXL_BUILD_COMMIT_CPP})
      add_dependencies(${_t} vxl_build_commit)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL vxl_wire_build_commit)

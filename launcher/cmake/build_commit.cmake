# The launcher's own build commit: `git rev-parse HEAD` of the project,
# written into a generated source at every build (rewritten only when it
# changes). Only the launcher programs compile it; the library's weak
# default (empty: built outside a checkout) serves everything else, so a new
# commit relinks two programs rather than every test.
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
add_custom_target(vxl_build_commit
  COMMAND ${CMAKE_COMMAND} -DROOT=${VXR_ROOT} -DOUT=${VXL_BUILD_COMMIT_CPP} -P ${CMAKE_CURRENT_LIST_FILE}
  BYPRODUCTS ${VXL_BUILD_COMMIT_CPP}
  COMMENT "Recording the launcher's build commit"
  VERBATIM)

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

# `make run` configures and builds both programs again before each start:
# with nothing changed, a configure must leave every generated source as it
# was and the build step that records the commit must have nothing to do,
# or the launcher recompiles and relinks before its window shows.
# Run as a script (cmake -P) it configures each program's release build in
# WORK twice, with the generated files dated back in between, and fails
# when a source file was written again; then it records the launcher's
# commit twice and fails unless the second time does no work. Included, it
# adds that test.
if(CMAKE_SCRIPT_MODE_FILE)
  foreach(_program recomp launcher)
    set(_build "${WORK}/${_program}")
    file(REMOVE_RECURSE "${_build}")
    foreach(_pass 1 2)
      execute_process(COMMAND ${CMAKE_COMMAND} -S "${ROOT}/${_program}" -B "${_build}" -G Ninja
                        -DCMAKE_BUILD_TYPE=Release
                      RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "configuring ${_program} failed:\n${_err}")
      endif()
      file(GLOB_RECURSE _sources "${_build}/*.c" "${_build}/*.cpp" "${_build}/*.h" "${_build}/*.S" "${_build}/*.s")
      if(_pass EQUAL 1)
        if(_sources)
          execute_process(COMMAND touch -d 2000-01-01 ${_sources} RESULT_VARIABLE _rc)
          if(NOT _rc EQUAL 0)
            message(FATAL_ERROR "could not date back the generated sources")
          endif()
        endif()
      else()
        set(_rewritten "")
        foreach(_f ${_sources})
          file(TIMESTAMP "${_f}" _year "%Y")
          if(_year GREATER 2000)
            list(APPEND _rewritten "${_f}")
          endif()
        endforeach()
        if(_rewritten)
          list(JOIN _rewritten "\n  " _list)
          message(FATAL_ERROR "a second configure of ${_program} wrote again:\n  ${_list}")
        endif()
      endif()
    endforeach()
  endforeach()
  foreach(_pass 1 2)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK}/launcher" --target vxl_build_commit
                    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "recording the launcher's commit failed:\n${_out}")
    endif()
  endforeach()
  if(NOT _out MATCHES "ninja: no work to do")
    message(FATAL_ERROR "recording the launcher's commit again, with nothing changed, did work:\n${_out}")
  endif()
  return()
endif()

add_test(NAME launcher_second_release_does_no_work
  COMMAND ${CMAKE_COMMAND} -DROOT=${VXR_ROOT} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/tmp/reconfigure
    -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(launcher_second_release_does_no_work PROPERTIES LABELS launcher)

# `make run` configures both programs again before each start: a configure
# with nothing changed must leave every generated source as it was, or the
# launcher recompiles and relinks before its window shows.
# Run as a script (cmake -P) it configures each program's release build in
# WORK twice, with the generated files dated back in between, and fails
# when a source file was written again; included, it adds that test.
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
  return()
endif()

add_test(NAME launcher_reconfigure_keeps_sources
  COMMAND ${CMAKE_COMMAND} -DROOT=${VXR_ROOT} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/tmp/reconfigure
    -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(launcher_reconfigure_keeps_sources PROPERTIES LABELS launcher)

# The project scripts' own tests (scripts/*): shell tests run by ctest with
# the source tree and a scratch folder, under the label "scripts".
file(GLOB _vxr_script_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*_test.sh")
foreach(_test ${_vxr_script_tests})
  get_filename_component(_name "${_test}" NAME_WE)
  add_test(NAME scripts_${_name}
    COMMAND bash "${_test}" "${VXR_ROOT}" "${CMAKE_BINARY_DIR}/scripts_tests/${_name}")
  set_tests_properties(scripts_${_name} PROPERTIES LABELS scripts)
endforeach()

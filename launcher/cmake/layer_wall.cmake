# The layer wall, checked at every build: for each layer, a source compiled
# with that layer's own include paths asks the preprocessor whether any
# header of a higher layer can be included, by its name, by its path from
# the launcher's source folder or from the repository root, and fails the
# build naming the first one it reaches. It also asks for one of the layer's
# own headers, so a check that sees nothing cannot pass by accident.
#
#   layer   its folders (own first)   the folders it must not reach
set(_vxl_wall_layers
  "vxl_core|core|window,cards,cli,app"
  "vxl_window|window,core|cards,cli,app"
  "vxl_cards|cards,window,core|cli,app"
  "vxl_cli|cli,core|window,cards,app")

# What no layer may reach by a path from the repository root (the code the
# launcher takes from the rest of the repository comes by narrow targets).
set(_vxl_wall_from_root
  "common/text_checks.h" "common/languages.h" "recomp/src/version.h" "recomp/src/recomp.h" "launcher/src/main.cpp")

set(_vxl_wall_dir ${CMAKE_CURRENT_BINARY_DIR}/layer_wall)
foreach(_case ${_vxl_wall_layers})
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _layer)
  list(GET _parts 1 _seen)
  list(GET _parts 2 _above)
  string(REPLACE "," ";" _seen "${_seen}")
  string(REPLACE "," ";" _above "${_above}")

  # Names the layer may see: a higher header of the same name is not a leak.
  set(_visible "")
  foreach(_dir ${_seen})
    file(GLOB _headers CONFIGURE_DEPENDS RELATIVE ${VXL_SRC}/${_dir} ${VXL_SRC}/${_dir}/*.h)
    list(APPEND _visible ${_headers})
  endforeach()
  list(GET _seen 0 _own_dir)
  file(GLOB _own CONFIGURE_DEPENDS RELATIVE ${VXL_SRC}/${_own_dir} ${VXL_SRC}/${_own_dir}/*.h)
  list(SORT _own)
  list(GET _own 0 _own_header)

  set(_text "// Written by launcher/cmake/layer_wall.cmake: what ${_layer} must not reach.\n")
  string(APPEND _text "#if !__has_include(\"${_own_header}\")\n#error \"layer wall: the check of ${_layer} does not see its own ${_own_header}\"\n#endif\n")
  set(_spellings ${_vxl_wall_from_root})
  foreach(_dir ${_above})
    file(GLOB _headers CONFIGURE_DEPENDS RELATIVE ${VXL_SRC}/${_dir} ${VXL_SRC}/${_dir}/*.h)
    foreach(_h ${_headers})
      if(NOT _h IN_LIST _visible)
        list(APPEND _spellings "${_h}")
      endif()
      list(APPEND _spellings "${_dir}/${_h}" "src/${_dir}/${_h}" "launcher/src/${_dir}/${_h}")
    endforeach()
  endforeach()
  foreach(_s ${_spellings})
    string(APPEND _text "#if __has_include(\"${_s}\")\n#error \"layer wall: ${_layer} reaches ${_s}\"\n#endif\n")
  endforeach()

  file(CONFIGURE OUTPUT ${_vxl_wall_dir}/${_layer}.cpp CONTENT "${_text}")
  add_library(${_layer}_wall OBJECT ${_vxl_wall_dir}/${_layer}.cpp)
  target_link_libraries(${_layer}_wall PRIVATE ${_layer})
endforeach()

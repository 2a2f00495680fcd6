# The layer wall: lower layers never include higher ones. Three checks,
# all run before (or as) a layer's sources compile, so building a program
# alone runs them:
#  - each layer source is compiled through wall/compile_check.sh, which
#    reads the headers the compiler actually opened and fails the compile
#    naming any header of a higher layer and the line that included it;
#  - every header of a layer is also compiled alone, as a source of its
#    layer, through the same check: a header that only a higher layer
#    includes is held to its own layer's wall all the same;
#  - wall/no_parent_paths.sh fails the build on any include in launcher/src
#    spelled with "../", a line continued with a backslash included;
#  - for each layer, a source compiled with all of that layer's include
#    folders (public and private) asks the preprocessor whether any header of
#    a higher layer can be included, by its name, by its path from the
#    launcher's source folder or from the repository root, and fails naming
#    the first one it reaches. It also asks for one of the layer's own
#    headers, so a check that sees nothing cannot pass by accident.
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
set(_vxl_wall_scripts ${CMAKE_CURRENT_LIST_DIR}/wall)

# No include climbs with "../", anywhere in the launcher's sources.
file(GLOB_RECURSE _vxl_wall_all_sources CONFIGURE_DEPENDS ${VXL_SRC}/*)
add_custom_command(OUTPUT ${_vxl_wall_dir}/no_parent_paths.stamp
  COMMAND sh ${_vxl_wall_scripts}/no_parent_paths.sh ${VXL_SRC} ${_vxl_wall_dir}/no_parent_paths.stamp
  DEPENDS ${_vxl_wall_scripts}/no_parent_paths.sh ${_vxl_wall_all_sources}
  COMMENT "Layer wall: no include climbs with ../"
  VERBATIM)
add_custom_target(vxl_wall_spelling DEPENDS ${_vxl_wall_dir}/no_parent_paths.stamp)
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
  # The layer's own include folders and definitions, private ones included
  # (linking the layer would give only its public ones, and would build the
  # layer before its check).
  add_library(${_layer}_wall OBJECT ${_vxl_wall_dir}/${_layer}.cpp)
  target_include_directories(${_layer}_wall PRIVATE $<TARGET_PROPERTY:${_layer},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${_layer}_wall PRIVATE $<TARGET_PROPERTY:${_layer},COMPILE_DEFINITIONS>)
  add_dependencies(${_layer} ${_layer}_wall vxl_wall_spelling)

  # Each header of the layer alone, as a source of the layer: compiled with
  # the layer's own include folders, whoever else includes it. The header is
  # named by its full path, so the check reports it by its own name.
  foreach(_h ${_own})
    string(MAKE_C_IDENTIFIER "${_h}" _stem)
    file(CONFIGURE OUTPUT ${_vxl_wall_dir}/headers/${_own_dir}/${_stem}.cpp
      CONTENT "// Written by launcher/cmake/layer_wall.cmake: ${_own_dir}/${_h} compiled alone.\n#include \"${VXL_SRC}/${_own_dir}/${_h}\"\n")
    target_sources(${_layer} PRIVATE ${_vxl_wall_dir}/headers/${_own_dir}/${_stem}.cpp)
  endforeach()

  # Every source of the layer compiles through the check of what it included.
  # A launcher already set (ccache) runs after the check's own: without one,
  # nothing stands between "--" and the compiler, not even an empty word.
  string(REPLACE ";" "," _above_list "${_above}")
  set(_check sh ${_vxl_wall_scripts}/compile_check.sh ${_layer} ${VXL_SRC} ${_above_list} --)
  get_target_property(_launcher ${_layer} CXX_COMPILER_LAUNCHER)
  if(_launcher)
    list(APPEND _check ${_launcher})
  endif()
  set_target_properties(${_layer} PROPERTIES CXX_COMPILER_LAUNCHER "${_check}")
  # A changed check compiles the layer again.
  get_target_property(_sources ${_layer} SOURCES)
  set_property(SOURCE ${_sources} APPEND PROPERTY OBJECT_DEPENDS ${_vxl_wall_scripts}/compile_check.sh)
endforeach()

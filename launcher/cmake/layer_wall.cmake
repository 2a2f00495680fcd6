# The layer wall: lower layers never include higher ones. Its checks all
# run before (or as) a layer's sources compile, so building a program alone
# runs them:
#  - each layer source compiles through wall/check.cpp (vxl_wall_check, the
#    layers' compiler launcher), which adds the folders of the layers above
#    as the include folders searched last, reads the headers the compiler
#    actually opened and fails the compile naming any header of a higher
#    layer and the line that included it: an include the layer's own
#    folders cannot resolve, or asked for by __has_include, is followed and
#    named all the same;
#  - every header of a layer (.h, .hh, .hpp, .hxx, in subfolders too) is
#    also run alone through the preprocessor, as a source of its layer with
#    its flags, through the same check: a header that only a higher layer
#    includes is held to its own layer's wall all the same. Only the
#    preprocessor, since what it reaches is all the wall asks: compiling
#    each header whole cost as much as the layers' own sources;
#  - wall/no_parent_paths.sh fails the build on any include in launcher/src
#    spelled with "../", a line continued with a backslash included;
#  - for each layer, a source preprocessed with all of that layer's include
#    folders (public and private) asks whether any header of a higher layer
#    can be included, by its name, by its path from the launcher's source
#    folder or from the repository root, and fails naming the first one it
#    reaches. It also asks for one of the layer's own headers, so a check
#    that sees nothing cannot pass by accident.
#
# -DVXL_LAYER_WALL=OFF leaves all of it out: only for `make bench`, which
# measures what the wall adds to a clean build.
option(VXL_LAYER_WALL "Check that no launcher layer includes a higher one (off only to measure its cost)" ON)
if(NOT VXL_LAYER_WALL)
  return()
endif()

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

# The headers of a layer's folder, by their path from it.
function(_vxl_wall_headers _out _dir)
  file(GLOB_RECURSE _found CONFIGURE_DEPENDS RELATIVE ${VXL_SRC}/${_dir}
    ${VXL_SRC}/${_dir}/*.h ${VXL_SRC}/${_dir}/*.hh ${VXL_SRC}/${_dir}/*.hpp ${VXL_SRC}/${_dir}/*.hxx)
  list(SORT _found)
  set(${_out} ${_found} PARENT_SCOPE)
endfunction()

# The check itself, a small program of the C library alone: built first, at
# every build, without the sanitizers or fuzzing flags the build may add
# (it runs as part of every compile, not as part of the launcher).
set(_vxl_wall_check ${_vxl_wall_dir}/vxl_wall_check)
add_executable(vxl_wall_check ${_vxl_wall_scripts}/check.cpp)
set_target_properties(vxl_wall_check PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${_vxl_wall_dir}
  COMPILE_OPTIONS "-O1;-Wall;-Wextra"
  LINK_OPTIONS "")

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
    _vxl_wall_headers(_headers ${_dir})
    list(APPEND _visible ${_headers})
  endforeach()
  list(GET _seen 0 _own_dir)
  _vxl_wall_headers(_own ${_own_dir})
  list(GET _own 0 _own_header)

  set(_text "// Written by launcher/cmake/layer_wall.cmake: what ${_layer} must not reach.\n")
  string(APPEND _text "#if !__has_include(\"${_own_header}\")\n#error \"layer wall: the check of ${_layer} does not see its own ${_own_header}\"\n#endif\n")
  set(_spellings ${_vxl_wall_from_root})
  # The folders of the layers above, searched after the layer's own: by a
  # header's path from its layer's folder, and through links named "app",
  # "src/app" and "launcher/src/app", by its path from the launcher's
  # source folder or from the repository root.
  set(_reach_dir ${_vxl_wall_dir}/reach/${_layer})
  set(_reach "")
  foreach(_dir ${_above})
    _vxl_wall_headers(_headers ${_dir})
    foreach(_h ${_headers})
      if(NOT _h IN_LIST _visible)
        list(APPEND _spellings "${_h}")
      endif()
      list(APPEND _spellings "${_dir}/${_h}" "src/${_dir}/${_h}" "launcher/src/${_dir}/${_h}")
    endforeach()
    list(APPEND _reach --reach ${VXL_SRC}/${_dir})
    foreach(_prefix "" "src/" "launcher/src/")
      file(MAKE_DIRECTORY ${_reach_dir}/${_prefix})
      file(CREATE_LINK ${VXL_SRC}/${_dir} ${_reach_dir}/${_prefix}${_dir} SYMBOLIC)
    endforeach()
  endforeach()
  list(APPEND _reach --reach ${_reach_dir})
  foreach(_s ${_spellings})
    string(APPEND _text "#if __has_include(\"${_s}\")\n#error \"layer wall: ${_layer} reaches ${_s}\"\n#endif\n")
  endforeach()

  file(CONFIGURE OUTPUT ${_vxl_wall_dir}/${_layer}.cpp CONTENT "${_text}")
  # The layer's own include folders and definitions, private ones included
  # (linking the layer would give only its public ones, and would build the
  # layer before its check). Preprocessed only, without the folders above.
  add_library(${_layer}_wall OBJECT ${_vxl_wall_dir}/${_layer}.cpp)
  target_include_directories(${_layer}_wall PRIVATE $<TARGET_PROPERTY:${_layer},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${_layer}_wall PRIVATE $<TARGET_PROPERTY:${_layer},COMPILE_DEFINITIONS>)
  set_target_properties(${_layer}_wall PROPERTIES CXX_COMPILER_LAUNCHER "${_vxl_wall_check};--preprocess;--")
  set(_checked ${_vxl_wall_dir}/${_layer}.cpp)

  # Each header of the layer alone, as a source of the layer: preprocessed
  # with the layer's own flags and the libraries it links, whoever else
  # includes it. The header is named by its full path, so the check reports
  # it by its own name.
  string(REPLACE ";" "," _above_list "${_above}")
  set(_check --layer ${_layer} --src ${VXL_SRC} --above ${_above_list} ${_reach})
  set(_stubs "")
  foreach(_h ${_own})
    get_filename_component(_name ${_h} NAME)
    get_filename_component(_sub ${_h} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${_name}" _stem)
    set(_stub ${_vxl_wall_dir}/headers/${_own_dir}/${_sub}/${_stem}.cpp)
    string(REPLACE "//" "/" _stub "${_stub}")
    file(CONFIGURE OUTPUT ${_stub}
      CONTENT "// Written by launcher/cmake/layer_wall.cmake: ${_own_dir}/${_h} compiled alone.\n#include \"${VXL_SRC}/${_own_dir}/${_h}\"\n")
    list(APPEND _stubs ${_stub})
  endforeach()
  add_library(${_layer}_headers OBJECT ${_stubs})
  foreach(_property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES)
    get_target_property(_value ${_layer} ${_property})
    if(NOT _value)
      set(_value "")
    endif()
    set_property(TARGET ${_layer}_headers PROPERTY ${_property} "${_value}")
  endforeach()
  get_target_property(_libraries ${_layer} LINK_LIBRARIES)
  if(_libraries)
    target_link_libraries(${_layer}_headers PRIVATE ${_libraries})
  endif()
  set_target_properties(${_layer}_headers PROPERTIES CXX_COMPILER_LAUNCHER "${_vxl_wall_check};--preprocess;${_check};--")
  list(APPEND _checked ${_stubs})

  # Every source of the layer compiles through the check of what it
  # included. A launcher already set (ccache) runs after the check.
  set(_launcher ${_vxl_wall_check} ${_check} --)
  get_target_property(_before ${_layer} CXX_COMPILER_LAUNCHER)
  if(_before)
    list(APPEND _launcher ${_before})
  endif()
  set_target_properties(${_layer} PROPERTIES CXX_COMPILER_LAUNCHER "${_launcher}")
  # The layer is archived once its checks passed; a changed check runs
  # them again.
  add_dependencies(${_layer} ${_layer}_wall ${_layer}_headers vxl_wall_spelling vxl_wall_check)
  get_target_property(_sources ${_layer} SOURCES)
  list(APPEND _checked ${_sources})
  set_property(SOURCE ${_checked} APPEND PROPERTY OBJECT_DEPENDS ${_vxl_wall_check})
endforeach()

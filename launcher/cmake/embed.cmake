# Data compiled into the launcher: the interface fonts, the window icon and
# the translation table. One generated assembly file pulls each file in with
# .incbin and names its start and end for the C++ side.
include_guard(GLOBAL)

find_file(VXL_FONT_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
find_file(VXL_FONT_SANS_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
find_file(VXL_FONT_MONO DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
find_file(VXL_FONT_DISPLAY TomsonTalks.ttf PATHS /usr/share/fonts/truetype/tomsontalks NO_DEFAULT_PATH REQUIRED)

set(_vxl_embeds
  font_sans "${VXL_FONT_SANS}"
  font_sans_bold "${VXL_FONT_SANS_BOLD}"
  font_mono "${VXL_FONT_MONO}"
  font_display "${VXL_FONT_DISPLAY}"
  icon_png "${CMAKE_CURRENT_LIST_DIR}/../assets/icon.png"
  translations "${CMAKE_CURRENT_LIST_DIR}/../assets/translations.tsv")

set(_vxl_asm ".section .rodata\n")
set(_vxl_deps "")
list(LENGTH _vxl_embeds _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _vxl_embeds ${_i} _name)
  list(GET _vxl_embeds ${_j} _file)
  get_filename_component(_file "${_file}" ABSOLUTE)
  list(APPEND _vxl_deps "${_file}")
  string(APPEND _vxl_asm
    ".balign 16\n.global vxl_embed_${_name}\nvxl_embed_${_name}:\n.incbin \"${_file}\"\n"
    ".global vxl_embed_${_name}_end\nvxl_embed_${_name}_end:\n.byte 0\n")
endforeach()
string(APPEND _vxl_asm ".section .note.GNU-stack,\"\",@progbits\n")

set(_vxl_embed_s "${CMAKE_CURRENT_BINARY_DIR}/vxl_embed.S")
file(CONFIGURE OUTPUT "${_vxl_embed_s}" CONTENT "${_vxl_asm}")
set_source_files_properties("${_vxl_embed_s}" PROPERTIES OBJECT_DEPENDS "${_vxl_deps}")
target_sources(vxl_core PRIVATE "${_vxl_embed_s}")

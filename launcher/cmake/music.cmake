# The menu music's five MP3 tracks, compiled into the launcher. A generated
# assembly file pulls each one in with .incbin between a start and an end
# symbol that music_tracks.cpp reads.
include_guard(GLOBAL)

set(_vxl_music_asm ".section .rodata\n")
set(_vxl_music_deps "")
foreach(_name vf vus de es pl)
  set(_file "${CMAKE_CURRENT_LIST_DIR}/../assets/music/vexwold-${_name}.mp3")
  get_filename_component(_file "${_file}" ABSOLUTE)
  list(APPEND _vxl_music_deps "${_file}")
  string(APPEND _vxl_music_asm
    ".balign 16\n.global vxl_music_${_name}\nvxl_music_${_name}:\n.incbin \"${_file}\"\n"
    ".global vxl_music_${_name}_end\nvxl_music_${_name}_end:\n.byte 0\n")
endforeach()
string(APPEND _vxl_music_asm ".section .note.GNU-stack,\"\",@progbits\n")

set(_vxl_music_s "${CMAKE_CURRENT_BINARY_DIR}/vxl_music.S")
file(CONFIGURE OUTPUT "${_vxl_music_s}" CONTENT "${_vxl_music_asm}")
set_source_files_properties("${_vxl_music_s}" PROPERTIES OBJECT_DEPENDS "${_vxl_music_deps}")
target_sources(vxl_core PRIVATE "${_vxl_music_s}")

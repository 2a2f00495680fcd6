# The fixture game (PELLAM.EXE and INTRO.EXE built from C sources into an
# LE pair, plus a few data files, laid out like the CD), a digest table that
# recognises it, and `vxr-recomp-fixture`, the recompiler linked with that
# table. Paths are published as cache variables so both programs' tests
# can use them:
#   VXR_PYTHON              the Python interpreter the tools run with
#   VXR_FIXTURE_TOOLS_DIR   fixtures/tools (lewriter.py, c2le.py)
#   VXR_C2LE                fixtures/tools/c2le.py
#   VXR_LEWRITER            fixtures/tools/lewriter.py
#   VXR_FIXTURE_GAME_DIR    the built game folder
#   VXR_FIXTURE_PELLAM      its PELLAM.EXE
#   VXR_FIXTURE_INTRO       its INTRO.EXE
#   VXR_FIXTURE_DIGESTS_CPP the generated digest table
# Targets: vxr_fixture_game, vxr_fixture_digests (library),
# vxr-recomp-fixture (when the recompiler's library exists in this build).
include_guard(GLOBAL)

get_filename_component(_vxr_fx_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# The system's Python (installed by scripts/setup) starts fastest; version
# managers' shims cost a second per run.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VXR_PYTHON "${Python3_EXECUTABLE}" CACHE INTERNAL "")
set(VXR_FIXTURE_TOOLS_DIR "${_vxr_fx_root}/fixtures/tools" CACHE INTERNAL "")
set(VXR_C2LE "${_vxr_fx_root}/fixtures/tools/c2le.py" CACHE INTERNAL "")
set(VXR_LEWRITER "${_vxr_fx_root}/fixtures/tools/lewriter.py" CACHE INTERNAL "")
set(VXR_FIXTURE_GAME_DIR "${CMAKE_BINARY_DIR}/fixtures/game" CACHE INTERNAL "")
set(VXR_FIXTURE_PELLAM "${VXR_FIXTURE_GAME_DIR}/PELLAM.EXE" CACHE INTERNAL "")
set(VXR_FIXTURE_INTRO "${VXR_FIXTURE_GAME_DIR}/INTRO.EXE" CACHE INTERNAL "")
set(VXR_FIXTURE_DIGESTS_CPP "${CMAKE_BINARY_DIR}/fixtures/fixture_digests.cpp" CACHE INTERNAL "")

set(_vxr_fx_src "${_vxr_fx_root}/fixtures/game")
set(_vxr_fx_tools "${VXR_C2LE}" "${VXR_FIXTURE_TOOLS_DIR}/lewriter.py")

add_custom_command(
  OUTPUT "${VXR_FIXTURE_PELLAM}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VXR_FIXTURE_GAME_DIR}"
  COMMAND "${VXR_PYTHON}" "${VXR_C2LE}" -o "${VXR_FIXTURE_PELLAM}" "${_vxr_fx_src}/pellam.c"
  DEPENDS "${_vxr_fx_src}/pellam.c" "${_vxr_fx_src}/dos.h" ${_vxr_fx_tools}
  COMMENT "Building the fixture game's PELLAM.EXE"
  VERBATIM)
add_custom_command(
  OUTPUT "${VXR_FIXTURE_INTRO}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VXR_FIXTURE_GAME_DIR}"
  COMMAND "${VXR_PYTHON}" "${VXR_C2LE}" -o "${VXR_FIXTURE_INTRO}" "${_vxr_fx_src}/intro.c"
  DEPENDS "${_vxr_fx_src}/intro.c" "${_vxr_fx_src}/dos.h" ${_vxr_fx_tools}
  COMMENT "Building the fixture game's INTRO.EXE"
  VERBATIM)

file(GLOB _vxr_fx_files CONFIGURE_DEPENDS "${_vxr_fx_src}/files/*")
set(_vxr_fx_copies)
foreach(_f ${_vxr_fx_files})
  get_filename_component(_n "${_f}" NAME)
  add_custom_command(
    OUTPUT "${VXR_FIXTURE_GAME_DIR}/${_n}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VXR_FIXTURE_GAME_DIR}"
    COMMAND ${CMAKE_COMMAND} -E copy "${_f}" "${VXR_FIXTURE_GAME_DIR}/${_n}"
    DEPENDS "${_f}"
    VERBATIM)
  list(APPEND _vxr_fx_copies "${VXR_FIXTURE_GAME_DIR}/${_n}")
endforeach()

# The digest table: the fixture PELLAM.EXE is the French CD, the fixture
# INTRO.EXE the one the non-German versions share; the other entries match
# nothing.
set(_vxr_fx_gen "${CMAKE_BINARY_DIR}/fixtures/fixture_digests_gen.cmake")
file(WRITE "${_vxr_fx_gen}" [=[
file(MD5 "${PELLAM}" _p)
file(MD5 "${INTRO}" _i)
string(TOLOWER "${_p}" _p)
string(TOLOWER "${_i}" _i)
file(WRITE "${OUT}.tmp" "// Generated from the fixture game: do not edit.
#include \"version.h\"

namespace vxr {

const KnownDigests& known_digests() {
  static const KnownDigests table{
      {{{\"fr\", \"${_p}\"}, {\"en\", \"unknown\"}, {\"es\", \"unknown\"}, {\"pl\", \"unknown\"}, {\"de\", \"unknown\"}}},
      \"unknown\",
      \"${_i}\",
  };
  return table;
}

}  // namespace vxr
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
]=])
add_custom_command(
  OUTPUT "${VXR_FIXTURE_DIGESTS_CPP}"
  COMMAND ${CMAKE_COMMAND} -DPELLAM=${VXR_FIXTURE_PELLAM} -DINTRO=${VXR_FIXTURE_INTRO}
          -DOUT=${VXR_FIXTURE_DIGESTS_CPP} -P "${_vxr_fx_gen}"
  DEPENDS "${VXR_FIXTURE_PELLAM}" "${VXR_FIXTURE_INTRO}" "${_vxr_fx_gen}"
  COMMENT "Writing the fixture game's digest table"
  VERBATIM)

add_custom_target(vxr_fixture_game ALL
  DEPENDS "${VXR_FIXTURE_PELLAM}" "${VXR_FIXTURE_INTRO}" ${_vxr_fx_copies})

add_library(vxr_fixture_digests OBJECT "${VXR_FIXTURE_DIGESTS_CPP}")
target_include_directories(vxr_fixture_digests PRIVATE "${_vxr_fx_root}/recomp/src")
add_dependencies(vxr_fixture_digests vxr_fixture_game)

if(TARGET vxr_recomp_core)
  add_executable(vxr-recomp-fixture "${_vxr_fx_root}/recomp/src/main.cpp")
  target_link_libraries(vxr-recomp-fixture PRIVATE vxr_recomp_core vxr_fixture_digests)
endif()

# vxr_with_recomp_fixture(<target>): with the recompiler that recognises the
# fixture game, a test runs the project's own build script too; it learns
# the program's path as VXR_RECOMP_FIXTURE.
function(vxr_with_recomp_fixture _target)
  if(TARGET vxr-recomp-fixture)
    add_dependencies(${_target} vxr-recomp-fixture)
    target_compile_definitions(${_target} PRIVATE VXR_RECOMP_FIXTURE="$<TARGET_FILE:vxr-recomp-fixture>")
  endif()
endfunction()

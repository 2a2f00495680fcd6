# The code both programs share (text checks, language table, MD5 and the
# recognition of a game's version), compiled once into one library that
# each program's CMake project links. Included by both projects; the guard
# keeps one target when the top-level build adds the two.
include_guard(GLOBAL)

file(GLOB VXR_COMMON_SOURCES CONFIGURE_DEPENDS ${VXR_ROOT}/common/*.cpp)
add_library(vxr_common STATIC ${VXR_COMMON_SOURCES} ${VXR_ROOT}/recomp/src/version.cpp)
target_include_directories(vxr_common PUBLIC ${VXR_ROOT})

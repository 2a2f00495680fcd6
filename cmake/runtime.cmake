# The stand-in runtime as a C library, for the tests, the benchmarks and
# the stand-in engine. Generated code is compiled against runtime/cpu.h.
include_guard(GLOBAL)

set(VXR_RUNTIME_DIR "${CMAKE_CURRENT_LIST_DIR}/../runtime")
get_filename_component(VXR_RUNTIME_DIR "${VXR_RUNTIME_DIR}" ABSOLUTE)
file(GLOB VXR_RUNTIME_SOURCES CONFIGURE_DEPENDS "${VXR_RUNTIME_DIR}/*.c")

add_library(vxr_runtime STATIC ${VXR_RUNTIME_SOURCES})
set_target_properties(vxr_runtime PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
  POSITION_INDEPENDENT_CODE ON)
target_include_directories(vxr_runtime PUBLIC "${VXR_RUNTIME_DIR}")
target_link_libraries(vxr_runtime PUBLIC m)

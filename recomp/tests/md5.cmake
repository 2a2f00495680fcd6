# The digest benchmark (not a test): vxr-recomp --version-jeu and md5sum on
# the same 24 MB file, run by `make bench`.
add_executable(md5_bench "${CMAKE_CURRENT_LIST_DIR}/md5_bench.cpp")
target_link_libraries(md5_bench PRIVATE vxr_recomp_core vxr_digests)
target_compile_definitions(md5_bench PRIVATE
  VXR_RECOMP_BIN="$<TARGET_FILE:vxr-recomp>"
  VXR_BENCH_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp")
add_dependencies(md5_bench vxr-recomp)

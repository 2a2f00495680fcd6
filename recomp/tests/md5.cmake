# The digest benchmark (not a test): vxr-recomp --version-jeu and md5sum on
# the same 24 MB file, run by `make bench`.
vxr_add_bench(md5_bench SOURCE "${CMAKE_CURRENT_LIST_DIR}/md5_bench.cpp"
  LIBS vxr_recomp_core vxr_digests
  DEFINITIONS
    VXR_RECOMP_BIN="$<TARGET_FILE:vxr-recomp>"
    VXR_BENCH_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
  DEPENDS vxr-recomp)

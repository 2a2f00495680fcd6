# The filter renderers compare float results against thresholds: no fused
# multiply-add and no fast-math, so every build gives the same pixels.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/core/preview.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-fno-fast-math")

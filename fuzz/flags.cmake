# Compiler flags of a fuzz build (-DVXR_FUZZ=ON): everything is compiled with
# libFuzzer's coverage and AddressSanitizer and UndefinedBehaviorSanitizer,
# so the readers the targets call are instrumented too. Clang only.
include_guard(GLOBAL)
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VXR_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
if(VXR_SANITIZE)
  message(FATAL_ERROR "VXR_FUZZ brings its own sanitizers: leave VXR_SANITIZE off")
endif()
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link,address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer;-g>")
add_link_options(-fsanitize=address,undefined)

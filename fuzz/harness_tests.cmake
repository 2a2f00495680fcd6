# Fuzz harnesses run as ordinary tests: built by the test build's compiler
# with its sanitizers, so that what the fuzz build (clang) never sees, such
# as another order of evaluation, is tried too, and so that a harness that
# no longer builds or links fails the tests, not only a fuzz run.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

vxr_add_gtest(fuzz_mods_folder_harness_test SOURCE "${CMAKE_CURRENT_LIST_DIR}/tests/mods_folder_harness_test.cpp"
  AREA fuzz INCLUDE "${CMAKE_CURRENT_LIST_DIR}" LIBS vxl_core)
target_sources(fuzz_mods_folder_harness_test PRIVATE "${CMAKE_CURRENT_LIST_DIR}/mods_folder_fuzz.cpp")

# Every harness, linked as its fuzz target is (targets.cmake), into a driver
# that feeds it a few inputs and its seed corpus; the seeds are written by
# the fuzz build's own seed program, first. The fuzz build has its own.
if(NOT VXR_FUZZ)
  # FuzzedDataProvider.h is a header of clang's (scripts/packages.txt); a
  # copy of it alone, since clang's other headers are not for this compiler.
  file(GLOB _vxr_clang_includes /usr/lib/llvm-*/lib/clang/*/include /usr/lib/clang/*/include)
  find_file(VXR_FUZZED_DATA_PROVIDER fuzzer/FuzzedDataProvider.h PATHS ${_vxr_clang_includes}
    NO_DEFAULT_PATH REQUIRED)
  set(_vxr_fuzz_include "${CMAKE_BINARY_DIR}/fuzz/include")
  configure_file("${VXR_FUZZED_DATA_PROVIDER}" "${_vxr_fuzz_include}/fuzzer/FuzzedDataProvider.h" COPYONLY)
  set(_vxr_seeds "${CMAKE_BINARY_DIR}/fuzz/seeds")
  vxr_fuzz_seeds_program(fuzz_seeds)
  add_test(NAME fuzz_seeds COMMAND fuzz_seeds "${_vxr_seeds}")
  set_tests_properties(fuzz_seeds PROPERTIES LABELS fuzz FIXTURES_SETUP fuzz_seeds)
  foreach(_t ${VXR_FUZZ_TARGETS})
    add_executable(fuzz_${_t}_driver "${CMAKE_CURRENT_LIST_DIR}/tests/harness_driver.cpp")
    vxr_fuzz_harness(fuzz_${_t}_driver ${_t})
    target_include_directories(fuzz_${_t}_driver SYSTEM PRIVATE "${_vxr_fuzz_include}")
    add_test(NAME fuzz_harness_${_t} COMMAND fuzz_${_t}_driver "${_vxr_seeds}/${_t}")
    set_tests_properties(fuzz_harness_${_t} PROPERTIES LABELS fuzz FIXTURES_REQUIRED fuzz_seeds)
  endforeach()
endif()

# libFuzzer targets, for a clang build: -DVESTREL_FUZZ=ON (test.sh makes one when
# clang++ is there). `ctest -L fuzz` runs each for a bounded time.
option(VESTREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VESTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VESTREL_FUZZ needs clang++ (libFuzzer)")
  endif()
  # The warning gate is g++'s (the other builds); clang's extra warnings do not stop
  # the fuzzer.
  target_compile_options(vestrel_host PRIVATE -fsanitize=fuzzer-no-link -Wno-error)
  add_executable(param_file_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/param_file_fuzz.cpp)
  target_compile_options(param_file_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(param_file_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(param_file_fuzz vestrel_host)
  add_test(NAME param_file_fuzz
           COMMAND param_file_fuzz -max_total_time=30 -seed=1 -max_len=2400 -timeout=10
                   -seed_inputs=${CMAKE_SOURCE_DIR}/DEFAULT.VRL)
  set_tests_properties(param_file_fuzz PROPERTIES LABELS fuzz)
endif()

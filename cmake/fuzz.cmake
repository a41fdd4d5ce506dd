# libFuzzer targets, for a clang build: -DVESTREL_FUZZ=ON (tools/fuzz makes one and runs
# them; `ctest -L fuzz` runs each for a few seconds). Each target's body sets up one
# simulated PC and rewinds it between inputs, with no event log kept.
option(VESTREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VESTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VESTREL_FUZZ needs clang++ (libFuzzer)")
  endif()
  # The warning gate is g++'s (the other builds); clang's extra warnings do not stop
  # the fuzzer.
  target_compile_options(vestrel_host PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp -Wno-error)
  # The simulated PC is the harness, not what is fuzzed: without coverage on it the
  # fuzzer neither steers by its branches nor pays for tracing them.
  set_source_files_properties(${VESTREL_SIM_SOURCES} TARGET_DIRECTORY vestrel_host
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
  function(vestrel_fuzz_target name)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer -Wno-error)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -max_total_time=5 -seed=1 -timeout=10)
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
  endfunction()
  # The parameter file, loaded and walked by every voice step.
  vestrel_fuzz_target(param_file_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/param_file_fuzz.cpp)
  target_link_libraries(param_file_fuzz vestrel_host)
  # A settings file loaded, then every reading-mode command.
  vestrel_fuzz_target(settings_file_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/settings_file_fuzz.cpp)
  target_link_libraries(settings_file_fuzz vestrel_host)
  # vestrel-synth's protocol parser, compiled in with the fuzzer's coverage.
  vestrel_fuzz_target(synth_protocol_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/synth_protocol_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/tools/vestrel-synth/protocol.cpp)
  target_include_directories(synth_protocol_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/tools/vestrel-synth)
endif()

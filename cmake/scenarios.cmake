# Runner-level tests have one form: a script of tests/scenarios with its expected lines,
# which the scenario test runs through the runner itself (vestrel-sim --script), as a
# user of the runner would.
if(TARGET vestrel-sim AND TARGET vestrel_tests)
  add_dependencies(vestrel_tests vestrel-sim)
  target_compile_definitions(vestrel_tests PRIVATE
    VESTREL_SIM_PATH="$<TARGET_FILE:vestrel-sim>"
    VESTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()

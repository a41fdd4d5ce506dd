# Scenario scripts run through the runner itself (vestrel-sim --script), so its
# command line and output stay as documented.
if(TARGET vestrel-sim)
  add_test(NAME script_install_remove
           COMMAND vestrel-sim --dir ${CMAKE_SOURCE_DIR}
                   --script ${CMAKE_SOURCE_DIR}/tests/scripts/install_remove.script)
  set_tests_properties(script_install_remove PROPERTIES
    PASS_REGULAR_EXPRESSION
      "exit: resident\nvector: 08 [0-9A-F]+:[0-9A-F]+\n.*Previous copy of VRL detected -- aborting\\.\\\\r\\\\n\nexit: 0\n.*Previous copy of VRL detected and successfully removed\\.\\\\r\\\\n\nexit: 0\nvector: 08 F000:E020\nvector: 09 F000:E024\nvector: 10 F000:E040\nvector: 16 F000:E058\nvector: 28 F000:E0A0\n$"
    FAIL_REGULAR_EXPRESSION "memory: ")
endif()

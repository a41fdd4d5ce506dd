# The scenario runner with a screen on the simulated display: it accepts a screen,
# attributes, cursor, mode, rows and adapter, and refuses what no display shows.
if(TARGET vestrel-sim)
  set(screen_dir ${CMAKE_BINARY_DIR}/screen-sim)
  file(WRITE ${screen_dir}/screen.txt "C:\\>dir\r\n+-+ box\n")
  file(WRITE ${screen_dir}/attrs.txt "07 07 07 1F\n70 70 70\n")
  file(WRITE ${screen_dir}/bad-attrs.txt "07 7\n")
  add_test(NAME vestrel_sim.screen_options
           COMMAND vestrel-sim --screen ${screen_dir}/screen.txt --attrs ${screen_dir}/attrs.txt
                   --cursor 1,4 --mode 3 --rows 43 --adapter ega --model FC)
  set_tests_properties(vestrel_sim.screen_options PROPERTIES
                       PASS_REGULAR_EXPRESSION "console: Vestrel installed\nexit: resident\n")
  add_test(NAME vestrel_sim.bad_attribute_file
           COMMAND vestrel-sim --attrs ${screen_dir}/bad-attrs.txt)
  set_tests_properties(vestrel_sim.bad_attribute_file PROPERTIES
                       PASS_REGULAR_EXPRESSION "bad-attrs.txt:1: not a two-digit hex attribute: 7")
  add_test(NAME vestrel_sim.cga_rows COMMAND vestrel-sim --adapter cga --rows 50)
  set_tests_properties(vestrel_sim.cga_rows PROPERTIES
                       PASS_REGULAR_EXPRESSION "a CGA shows 25 rows only")
endif()

# The scenario runner's reading mode and settings dialogue, end to end.
if(TARGET vestrel-sim)
  add_test(NAME vestrel_sim.reading_and_dialogue
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scenarios/reading_sim.sh
                   $<TARGET_FILE:vestrel-sim> ${CMAKE_SOURCE_DIR})
endif()

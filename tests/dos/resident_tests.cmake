# The DOSBox tests of the resident program (label "dos"): each case of
# resident_tests.py runs DOSBox once.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  return()
endif()
foreach(case hooktest residency no_memory hidden_copy prompt screen_echo settings settings_tool reading_extras
             peek_count review_after_output
             watch serial_restore typing_during_read hot_key_poll
             watch_batch menu watch_fast_typing watch_edited_command flood
             serial_kept
             dialogue_devices
             stack_marks)
  add_test(NAME dos.${case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/resident_tests.py
            --build ${CMAKE_BINARY_DIR} ${case})
  set_tests_properties(dos.${case} PROPERTIES LABELS dos TIMEOUT 300)
endforeach()
# The sessions once more with the resident part in conventional memory (DOSBox's
# default offers upper memory, where it goes otherwise).
foreach(case prompt screen_echo settings stack_marks)
  add_test(NAME dos.${case}_low
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/resident_tests.py
            --build ${CMAKE_BINARY_DIR} --no-umb ${case})
  set_tests_properties(dos.${case}_low PROPERTIES LABELS dos TIMEOUT 300)
endforeach()
include(${CMAKE_SOURCE_DIR}/tests/dos/soak_tests.cmake)

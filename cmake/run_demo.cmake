# The README's run command, headless, on this build tree (nothing installed, nothing
# rebuilt): vestrel-synth's transcript of the demonstration must hold "reeding", the
# DOS prompt's line read aloud and "Exit", in that order (label "dos").
if(NOT TARGET vestrel_dos)
  return()
endif()
add_test(NAME dos.run_headless
  COMMAND ${CMAKE_SOURCE_DIR}/run.sh --headless --no-build --build-dir ${CMAKE_BINARY_DIR}
          --wav ${CMAKE_BINARY_DIR}/run-headless-speech)
set_tests_properties(dos.run_headless PROPERTIES LABELS dos TIMEOUT 300
  PASS_REGULAR_EXPRESSION
    "\nsay: reeding\n(.*\n)?say: C\nsay: cowlon\nsay: back slash\nsay: greater than\n(.*\n)?say: Exit\n"
  FAIL_REGULAR_EXPRESSION "run.sh: |dosbox-run: |vestrel-synth: cannot")

# The long runs in DOSBox (label "soak"; ./test.sh leaves them out, tools/soak runs them):
# installation cycles and a random session of about three minutes per machine type, and
# the random session on 43 and 50 rows.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  return()
endif()
set(soak_cases)
foreach(machine svga vgaonly ega cga hercules)
  list(APPEND soak_cases cycles.${machine} keys.${machine})
endforeach()
foreach(case ${soak_cases} keys.rows43 keys.rows50)
  add_test(NAME soak.${case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/soak_tests.py
            --build ${CMAKE_BINARY_DIR} ${case})
  set_tests_properties(soak.${case} PROPERTIES LABELS soak TIMEOUT 900)
endforeach()

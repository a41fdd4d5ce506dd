# The DOSBox tests (label "dos"): each case of dos_tests.py runs DOSBox once.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  message(WARNING "no python3: the DOSBox tests are not registered")
  return()
endif()
foreach(case seam keys install bad_parameter no_vrl)
  add_test(NAME dos.${case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/dos_tests.py
            --build ${CMAKE_BINARY_DIR} ${case})
  set_tests_properties(dos.${case} PROPERTIES LABELS dos TIMEOUT 300)
endforeach()
